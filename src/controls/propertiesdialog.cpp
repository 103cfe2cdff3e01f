#include "controls/propertiesdialog.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "platform/gui/filetype.h"
#include "platform/gui/shellops.h"

namespace lumeno {

namespace {

QString permissionText(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return QString();
  if (S_ISLNK(st.st_mode)) ::stat(path.c_str(), &st);
  const char* letters = "rwxrwxrwx";
  QString text;
  for (int i = 0; i < 9; ++i) text += (st.st_mode & (0400 >> i)) ? QChar(letters[i]) : QChar('-');
  return text;
}

void addRow(QFormLayout* form, const QString& label, const QString& value, const char* name) {
  auto* field = new QLabel(value);
  field->setObjectName(QString::fromLatin1(name));
  field->setTextFormat(Qt::PlainText);
  field->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form->addRow(label, field);
}

}  // namespace

QDialog* CreatePropertiesDialog(const std::string& path, QWidget* parent) {
  const QFileInfo info(QString::fromStdString(path));
  auto* dialog = new QDialog(parent);
  dialog->setWindowTitle(QStringLiteral("Properties"));
  auto* layout = new QVBoxLayout(dialog);
  auto* form = new QFormLayout;
  layout->addLayout(form);

  const QString suffix = info.suffix();
  const std::string ext = suffix.isEmpty() ? std::string() : "." + suffix.toStdString();
  const QLocale locale;
  addRow(form, QStringLiteral("Name:"), info.fileName(), "nameValue");
  addRow(form, QStringLiteral("Folder:"), QDir::toNativeSeparators(info.absolutePath()), "folderValue");
  addRow(form, QStringLiteral("Type:"),
         info.isDir() ? QStringLiteral("File Folder") : QString::fromStdString(FileTypeDescription(path, ext)),
         "typeValue");
  addRow(form, QStringLiteral("Size:"),
         info.isDir() ? QString() : locale.toString(qlonglong(info.size())) + QStringLiteral(" bytes"),
         "sizeValue");
  addRow(form, QStringLiteral("Modified:"),
         info.exists() ? locale.toString(info.lastModified(), QLocale::LongFormat) : QString(), "modifiedValue");
  addRow(form, QStringLiteral("Permissions:"), permissionText(path), "permissionsValue");

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  layout->addWidget(buttons);
  return dialog;
}

void ShowPropertiesFor(const std::string& path, QWidget* parent) {
  if (ShowFileProperties(path)) return;
  QDialog* dialog = CreatePropertiesDialog(path, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
}

}  // namespace lumeno
