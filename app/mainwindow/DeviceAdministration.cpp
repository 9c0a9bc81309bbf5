#include "mainwindow/DeviceAdministration.h"

#include <QCoreApplication>

#include "stolvex/Logger.h"
#include "ui/MessageFBox.h"

void runDeviceAdministration(QWidget* parent)
{
    // The administration dialog is not part of this build yet.
    SX_LOG(SX_LOG_WARNING, "Device administration is not available");
    MessageFBox box(QCoreApplication::translate("MainWindow", "Device administration is not available"), parent,
                    MessageFBox::Information);
    box.exec();
}
