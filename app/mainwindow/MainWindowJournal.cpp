// The journal page: the primary device's event journal read on the journal
// worker, shown in a four-column table and limited, sorted and searched in
// memory through the filter pop-ups.
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableView>

#include "core/global_state.h"
#include "core/device_operations.h"
#include "core/geteventlog.h"
#include "core/sx_parsers.h"
#include "dialogs/journal_erase_dialog.h"
#include "dialogs/journal_export_dialog.h"
#include "mainwindow/JournalOrder.h"
#include "mainwindow/MainWindow.h"
#include "ui/widgets/ClickableQLabel.h"
#include "ui/journal/DateRangePicker.h"
#include "ui/journal/EventLogImpl.h"
#include "ui/widgets/HoverEventFilter.h"
#include "ui/widgets/InputHelpers.h"
#include "ui/journal/JournalDelegate.h"
#include "mainwindow/TellUser.h"
#include "ui/messages/MessageFBox.h"
#include "ui/framework/ResoursesWrapper.h"
#include "ui/journal/SearchTextPicker.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kColumns = 4;
// Rows the header measures for a column width.
constexpr int kMeasuredRows = 20;

QString hoverText(const QString& text, const QString& icon)
{
    return QStringLiteral("<html><head/><body><p>") + text + QStringLiteral("<img src='") + icon +
           QStringLiteral("'></p></body></html>");
}

} // namespace

void MainWindow::initJournalTable()
{
    if (!hoverFilter)
        hoverFilter = new HoverEventFilter(this);
    if (!journalDelegate)
        journalDelegate = new JournalDelegate(this);
    if (!journalWorker)
        journalWorker = new DeviceWorker_GetEventLog(this);
    connect(journalWorker, &DeviceWorker_GetEventLog::commandExecuted, this,
            &MainWindow::onProcessingRJournalWorkerAnswer);
    connect(journalWorker, &DeviceWorker_GetEventLog::errorOccurred, this, &MainWindow::onProcessingError);

    eventLog = new EventLogImpl(this);

    QTableView* table = ui->journalTableViewInfo;
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    // Columns are measured over the first rows: the number and time
    // columns hold texts of one width, and measuring every row of a full
    // journal would cost more than reading it.
    table->horizontalHeader()->setResizeContentsPrecision(kMeasuredRows);

    const QFontMetrics tableFont(table->font());
    ui->journal_header_hLayout->insertSpacing(0, tableFont.horizontalAdvance(QStringLiteral("87778")));
    ui->label_9->setFixedWidth(tableFont.horizontalAdvance(QStringLiteral("15.07.2025 18:49::33")));
    ui->journal_header_hLayout->setAlignment(ui->label_9, Qt::AlignLeft);
    ui->journal_header_hLayout->setAlignment(ui->label_11, Qt::AlignLeft);
    ui->journal_nsd_hLayout->setAlignment(ui->label_10, Qt::AlignLeft);
    ui->journal_nsd_hLayout->setAlignment(ui->checkNSD, Qt::AlignLeft);

    connect(hoverFilter, &HoverEventFilter::HoverIn, this, &MainWindow::onHoverIn);
    connect(hoverFilter, &HoverEventFilter::HoverOut, this, &MainWindow::onHoverOut);
    ui->label_9->installEventFilter(hoverFilter);
    ui->label_11->installEventFilter(hoverFilter);

    connect(ui->label_9, &ClickableQLabel::clicked, eventLog.data(), &EventLogImpl::ShowDateRangePicker);
    connect(ui->label_11, &ClickableQLabel::clicked, eventLog.data(), &EventLogImpl::ShowSearchEvent);
    connect(ui->checkNSD, &QCheckBox::clicked, eventLog.data(), &EventLogImpl::nsdCheckStateChanged);
}

void MainWindow::resetJournalTable()
{
    allocateData(journalModel);
    // The window owns the model; the next reset deletes it.
    journalModel->setParent(this);
    journalModel->setColumnCount(kColumns);
    ui->journalTableViewInfo->setModel(journalModel);

    journalDelegate->setBottomRounded(true);
    journalDelegate->enableHoverStyle(false);
    ui->journalTableViewInfo->setItemDelegate(journalDelegate);
    ui->journalTableViewInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->journalTableViewInfo->setSelectionMode(QAbstractItemView::SingleSelection);

    ui->journal_export_btn->setEnabled(false);
    ui->journal_clear_btn->setEnabled(false);

    if (eventLog)
        eventLog->InitEventLog();
}

void MainWindow::updateJournalTable()
{
    resetJournalTable();
    // One read at a time: the running one answers for this request too.
    if (journalWorker->isRunning())
        return;
    journalWorker->setDevice(app_global_state::instance()->primaryDevice());
    journalWorker->start(QThread::InheritPriority);
}

void MainWindow::on_journal_btn_clicked()
{
    updateJournalTable();
    ui->stackedWidget->setCurrentIndex(3);
}

void MainWindow::on_back_btn_3_clicked()
{
    // The administration page only for the administrator still signed in.
    const std::shared_ptr<Device> device = app_global_state::instance()->primaryDevice();
    ui->stackedWidget->setCurrentIndex(DeviceOperations::isSignedIn(device) ? 2 : 0);
}

void MainWindow::onProcessingRJournalWorkerAnswer(std::vector<unsigned char> journal)
{
    journalEvents.clear();
    journalEvents = Parsers::EventItemParser::parseFromBytes(journal);
    appendToJournalTable(journalEvents, [](const EventItem&) { return true; });
    if (journalModel->rowCount() > 1) {
        ui->journal_export_btn->setEnabled(true);
        ui->journal_clear_btn->setEnabled(true);
    }
    if (journalModel->rowCount() > 0) {
        ui->journalTableViewInfo->selectRow(0);
        ui->journalTableViewInfo->setFocus();
    }
}

void MainWindow::appendToJournalTable(const std::vector<EventItem>& events,
                                      const std::function<bool(const EventItem&)>& accept)
{
    std::vector<const EventItem*> shown;
    shown.reserve(events.size());
    for (const EventItem& e : events)
        if (accept(e))
            shown.push_back(&e);
    fillJournalTable(shown);
}

void MainWindow::fillJournalTable(const std::vector<const EventItem*>& events)
{
    if (!journalModel)
        return;
    journalModel->clear();
    journalModel->setColumnCount(kColumns);
    journalModel->setHorizontalHeaderLabels(
        {QObject::tr("ID"), QObject::tr("Time"), QObject::tr("UAS"), QObject::tr("Event")});
    const QFontMetrics labelFont(ui->label_10->font());
    const QSize nsdSize(labelFont.horizontalAdvance(QStringLiteral("NSD ")) + ui->checkNSD->width(),
                        QFontMetrics(ui->journalTableViewInfo->font()).height());
    // Loaded only when an event needs it.
    QIcon nsdIcon;

    // Every row is built first and handed to the model at once with its
    // signals blocked: each cell would otherwise announce a layout change.
    std::vector<QList<QStandardItem*>> rows;
    rows.reserve(events.size());
    for (const EventItem* e : events) {
        auto* id = new QStandardItem(e->id);
        id->setTextAlignment(Qt::AlignCenter);
        auto* time = new QStandardItem(e->dateTime);
        time->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto* nsd = new QStandardItem;
        nsd->setSizeHint(nsdSize);
        if (e->nsd) {
            if (nsdIcon.isNull())
                nsdIcon = QIcon(Resourses[StatusICO::Warning]);
            nsd->setIcon(nsdIcon);
        }
        auto* event = new QStandardItem(e->event);
        event->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        rows.push_back({id, time, nsd, event});
    }

    // The table learns of all rows in one insertion; their cells are filled
    // with the model's signals blocked before the table first reads them
    // (it measures and paints later, from the event loop).
    QTableView* table = ui->journalTableViewInfo;
    journalModel->insertRows(0, static_cast<int>(rows.size()));
    {
        const QSignalBlocker quiet(journalModel);
        for (int row = 0; row < static_cast<int>(rows.size()); ++row)
            for (int column = 0; column < kColumns; ++column)
                journalModel->setItem(row, column, rows[static_cast<std::size_t>(row)][column]);
    }
    table->viewport()->update();
}

void MainWindow::onEventLogFilterPicked()
{
    if (!eventLog)
        return;
    const JournalFilter f = eventLog->FilterDetails(sender());
    if (f.kind == JournalFilter::DateRange || f.kind == JournalFilter::Nsd) {
        journal::Selection selection;
        selection.from = f.from;
        selection.to = f.to;
        selection.sort = f.sort;
        selection.nsdOnly = f.nsd;
        fillJournalTable(journal::select(journalEvents, selection));
        if (journalModel->rowCount() > 1) {
            ui->journal_export_btn->setEnabled(true);
            ui->journal_clear_btn->setEnabled(true);
        }
    } else if (f.kind == JournalFilter::Search) {
        QTableView* table = ui->journalTableViewInfo;
        const int start = table->currentIndex().isValid() ? table->currentIndex().row() : -1;
        for (int row = start + 1; row < journalModel->rowCount(); ++row) {
            const QString event = journalModel->index(row, 3).data(Qt::DisplayRole).toString();
            if (event.contains(f.text, Qt::CaseInsensitive)) {
                const QModelIndex at = journalModel->index(row, 0);
                table->setCurrentIndex(at);
                table->scrollTo(at);
                table->setFocus();
                break;
            }
        }
    }
}

void MainWindow::onHoverIn(QObject* object)
{
    if (object == ui->label_9)
        ui->label_9->setText(hoverText(tr("Date and time"), Resourses[SearchICO::Date]));
    else if (object == ui->label_11)
        ui->label_11->setText(hoverText(tr("Event"), Resourses[SearchICO::SearchRed]));
}

void MainWindow::onHoverOut(QObject* object)
{
    if (object == ui->label_9)
        ui->label_9->setText(tr("Date and time"));
    else if (object == ui->label_11)
        ui->label_11->setText(tr("Event"));
}

void MainWindow::checkJournalScrollBarVisible()
{
    QTableView* table = ui->journalTableViewInfo;
    if (!table->verticalScrollBar()->isVisible())
        return;
    QString style = table->styleSheet();
    style.replace(QStringLiteral("background: #FFFFFF;"), QStringLiteral("background: #FFFFFF; border-right: none;"));
    table->setStyleSheet(style);
}

namespace {

// Runs the export or erase dialog on the page's journal; true when accepted.
template <class Dialog> bool runJournalDialog(QWidget* parent, const std::vector<EventItem>* journal)
{
    Dialog dialog(parent, journal);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

void MainWindow::on_journal_export_btn_clicked()
{
    if (!runJournalDialog<JournalExportDialog>(this, &journalEvents))
        return;
    tell(this, tr("Journal was export successful"), MessageFBox::Success);
    updateJournalTable();
}

void MainWindow::on_journal_clear_btn_clicked()
{
    if (!runJournalDialog<JournalEraseDialog>(this, &journalEvents))
        return;
    tell(this, tr("Journal was erased"), MessageFBox::Success);
    updateJournalTable();
}
