// The peer of the program's start-up: a Qt Widgets program that shows one
// window of the program's size and runs its event loop.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Minimal window"));
    window.setFixedSize(800, 560);
    window.show();
    return QApplication::exec();
}
