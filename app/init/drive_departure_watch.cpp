#include "init/drive_departure_watch.h"

#include <QApplication>
#include <QTimer>

#include "core/device_operations.h"
#include "ui/framework/BaseDialog.h"

namespace InitPages {

namespace {

// The door is asked without a command: a look costs nothing.
constexpr int kLookIntervalMs = 250;

} // namespace

void closeWhenDriveLeaves(BaseDialog* dialog, std::vector<std::pair<std::shared_ptr<Device>, std::string>> drives)
{
    auto* timer = new QTimer(dialog);
    timer->setInterval(kLookIntervalMs);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog, timer, drives = std::move(drives)] {
        // Not while a box (or another dialog) is open over it: that is read
        // first.
        const QWidget* modal = QApplication::activeModalWidget();
        if (dialog->isBusy() || !dialog->isVisible() || (modal && modal != dialog))
            return;
        for (const auto& drive : drives) {
            if (drive.first && DeviceOperations::driveLeft(drive.first)) {
                timer->stop();
                dialog->driveGone(QString::fromStdString(drive.second));
                return;
            }
        }
    });
    timer->start();
}

} // namespace InitPages
