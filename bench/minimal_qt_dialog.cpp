// The reference for the start-up of the window programs: a Qt program that
// shows one empty dialog and, as their smoke-test option does, closes it once
// the event loop has twice run out of pending events, then exits.
#include <QApplication>
#include <QDialog>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle("Vantrel");
  QTimer::singleShot(0, &dialog, [&dialog] { QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); }); });
  return dialog.exec() == QDialog::Rejected ? 0 : 1;
}
