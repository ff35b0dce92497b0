// The least a Qt widgets program does to show one 240 x 320 picture: frontend-cpu
// sets its resident size beside the front end's, on the same platform. Shown, it also
// takes the focus, which is how the benchmark leaves the front end unfocused.
//
//     bench_window_picture PICTURE.png
#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_window_picture PICTURE\n");
        return 2;
    }
    QLabel label;
    label.setPixmap(QPixmap(QString::fromLocal8Bit(argv[1])));
    label.setWindowFlags(Qt::FramelessWindowHint);
    label.resize(240, 320);
    label.show();
    label.activateWindow();
    return app.exec();
}
