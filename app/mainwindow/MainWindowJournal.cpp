// The journal page. It is not filled yet: its buttons lead nowhere and the
// table stays empty.
#include "mainwindow/MainWindow.h"

void MainWindow::initJournalTable() {}
void MainWindow::resetJournalTable() {}
void MainWindow::checkJournalScrollBarVisible() {}
void MainWindow::onEventLogFilterPicked() {}
void MainWindow::onProcessingRJournalWorkerAnswer(std::vector<unsigned char>) {}
void MainWindow::on_journal_btn_clicked() {}
void MainWindow::on_journal_export_btn_clicked() {}
void MainWindow::on_journal_clear_btn_clicked() {}
void MainWindow::on_back_btn_3_clicked() {}
