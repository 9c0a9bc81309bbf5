#pragma once
// The administration of the other connected drives, with the primary drive
// as master; the main window opens it once the master's secured partition is
// connected and mounted.

class QWidget;

// Runs the administration dialog modally over parent.
void runDeviceAdministration(QWidget* parent);
