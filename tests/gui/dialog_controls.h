#pragma once
// Finds a dialog's controls: edits, check boxes and radio buttons by the number the window
// logic knows them by (their "controlId" property), other controls by their object names
// ("ok", "remakeButton"). A missing control or one of another class ends the test program
// at once, naming it.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>

#include "control_id.h"

template <typename W>
W* Control(const QWidget& dialog, const QString& name) {
  W* w = dialog.findChild<W*>(name);
  if (!w) qFatal("no %s named %s", W::staticMetaObject.className(), qPrintable(name));
  return w;
}

template <typename W>
W* ControlWithId(const QWidget& dialog, int id) {
  W* w = marvane::ControlById<W>(dialog, id);
  if (!w) qFatal("no %s with control id %d", W::staticMetaObject.className(), id);
  return w;
}

inline QLineEdit* Edit(const QWidget& d, int id) { return ControlWithId<QLineEdit>(d, id); }
inline QCheckBox* Box(const QWidget& d, int id) { return ControlWithId<QCheckBox>(d, id); }
inline QRadioButton* Radio(const QWidget& d, int id) { return ControlWithId<QRadioButton>(d, id); }
inline QPushButton* Button(const QWidget& d, const char* name) { return Control<QPushButton>(d, name); }
