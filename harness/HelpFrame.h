// A frame that reports a click of the left mouse button on itself (not on its contents); the
// frames whose captions open a help topic.
#pragma once

#include <QGroupBox>

class HelpFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit HelpFrame(const QString& title, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
