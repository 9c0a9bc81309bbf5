// The buttons' actions. The dialogs they open are not part of the program
// yet, so each button leads nowhere for now.
#include "mainwindow/MainWindow.h"

void MainWindow::on_about_app_btn_clicked() {}
void MainWindow::on_back_btn_clicked() {}
void MainWindow::on_back_btn_2_clicked() {}
void MainWindow::on_settings_btn_clicked() {}
void MainWindow::on_connect_btn_clicked() {}
void MainWindow::on_more_info_btn_clicked() {}
void MainWindow::on_change_admin_pwd_btn_clicked() {}
void MainWindow::on_init_pdsch_btn_clicked() {}
void MainWindow::on_init_dev_btn_clicked() {}
void MainWindow::on_factory_reset_btn_clicked() {}
void MainWindow::on_change_user_pwd_btn_clicked() {}
void MainWindow::on_unlock_sec_part_btn_clicked() {}
void MainWindow::on_clear_sd_card_btn_1_clicked() {}
void MainWindow::on_integr_contr_btn_clicked() {}
void MainWindow::on_open_part_status_switchBox_2_clicked(SwitchBoxState) {}
void MainWindow::on_admin_devices_btn_clicked() {}
void MainWindow::on_regulatory_ctrl_of_pdsch_clicked() {}
void MainWindow::onProcessingError(QString) {}
