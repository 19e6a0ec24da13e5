#pragma once
// Finds a dialog's controls by the object names their forms give them: edits "e<id>",
// check boxes "c<id>", radio buttons "r<id>", push buttons by name ("ok", "b110"). A
// missing name or a control of another class ends the test program at once, naming it.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>

template <typename W>
W* Control(const QWidget& dialog, const QString& name) {
  W* w = dialog.findChild<W*>(name);
  if (!w) qFatal("no %s named %s", W::staticMetaObject.className(), qPrintable(name));
  return w;
}

inline QLineEdit* Edit(const QWidget& d, int id) { return Control<QLineEdit>(d, QString("e%1").arg(id)); }
inline QCheckBox* Box(const QWidget& d, int id) { return Control<QCheckBox>(d, QString("c%1").arg(id)); }
inline QRadioButton* Radio(const QWidget& d, int id) { return Control<QRadioButton>(d, QString("r%1").arg(id)); }
inline QPushButton* Button(const QWidget& d, const char* name) { return Control<QPushButton>(d, name); }
