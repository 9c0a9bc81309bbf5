#pragma once
// Shared pieces of the initialization tests: a private settings folder, an
// emulated drive in the device controller, widgets found by object name and
// clicks that travel through the application object (so exceptions from
// handlers reach the dialog's handler as in the program).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "apptestsupport/EmulatedDrive.h"
#include "chipemu/Chip.h"
#include "stolvex/AdditionalInitInformation.h"
#include "stolvex/AdminTemplate.h"
#include "ui/framework/BaseDialog.h"

namespace inittest {

using apptest::Bytes;
using apptest::failNth;
using namespace apptest::opcodes;

template <class T = QWidget> T* child(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Waits until the dialog's device work has answered.
inline bool idle(const BaseDialog& dialog, int ms = 20000)
{
    return QTest::qWaitFor([&] { return !dialog.isBusy(); }, ms);
}

inline void click(QWidget* parent, const char* name)
{
    auto* button = child<QAbstractButton>(parent, name);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// A drive in the controller for the length of a test.
class AttachedDrive {
public:
    explicit AttachedDrive(const std::string& serial = "STX10001",
                           const std::string& name = "Stolvex Virtual Drive 00 00")
        : drive(serial, name)
    {
        drive.insert();
    }
    void detach() { drive.remove(); }
    chipemu::Chip& chip() { return drive.chip(); }
    std::shared_ptr<Device> device() { return drive.device; }

    apptest::EmulatedDrive drive;
};

// Bytes of the chip's device-information storage.
inline Bytes storage(chipemu::Chip& chip, std::size_t offset, std::size_t length)
{
    const Bytes all = chip.state().storage;
    return Bytes(all.begin() + static_cast<long>(offset), all.begin() + static_cast<long>(offset + length));
}
constexpr std::size_t kTemplateOffset = 33;
constexpr std::size_t kInfoOffset = 53;

// Overwrites storage bytes behind the host's back (the chip's own state).
inline void corruptStorage(chipemu::Chip& chip, uint16_t offset, const Bytes& bytes)
{
    apptest::writeChipStorage(chip, offset, bytes);
}

// The template of untouched settings pages, whose history count and
// inactivity minutes differ between the wizard and the editor.
inline AdminTemplate pageDefaults(uint8_t history, uint8_t minutes)
{
    AdminTemplate t;
    t.must_change_pwd = 1;
    t.num4prew_pwd_nmatch = history;
    t.no_activity_mins = minutes;
    t.min_pwd_len = 8;
    t.lower_case = t.digits = t.upper_case = t.special_ch = 1;
    t.number_of_uspwd_attempts_in_one_session = 3;
    t.number_of_uspwd_attempts = 100;
    t.limit_exp_pwd_date = 365;
    t.log_notify_percent_full = 80;
    t.encription_radio_btn = 1;
    t.mscd_radio_btn = 1;
    return t;
}

// The 20-byte image of a template.
inline Bytes image(const AdminTemplate& t)
{
    return t.serialize();
}

// A script that changes stored bytes just before the first read that follows
// the given number of storage writes, so the read-back differs.
apptest::EmulatedDrive::Script corruptBeforeReadBack(chipemu::Chip& chip, int afterWrites, uint16_t offset,
                                                     const Bytes& bytes);

// A disk that fills at the end of an initialization: from the drive's life
// cycle command (the last of its set-up but a slave's key) no file of this
// process may grow, for root as for any user, until the first command that
// a freeing script sees afterwards. The limit is lifted at the latest when
// this goes out of scope.
class FullDiskAtTheEnd {
public:
    FullDiskAtTheEnd();
    ~FullDiskAtTheEnd();
    FullDiskAtTheEnd(const FullDiskAtTheEnd&) = delete;
    FullDiskAtTheEnd& operator=(const FullDiskAtTheEnd&) = delete;

    // For the drive being initialized; FREESTOO: the disk is free again at
    // its next command.
    apptest::EmulatedDrive::Script filling(bool freesToo);
    // For another drive, whose next command comes once the initialization
    // has ended.
    apptest::EmulatedDrive::Script freeing();
    // Whether the disk filled and was freed again.
    bool struck() const { return m_freed; }

private:
    void fill();
    void free();

    struct Saved;
    std::unique_ptr<Saved> m_saved;
    std::atomic<bool> m_full{false};
    std::atomic<bool> m_freed{false};
};

// The line of another drive's unfinished initialization, which the record
// keeps whatever happens to this one's: a record that holds more than one
// line needs room on the disk for the next.
extern const QByteArray kAnotherUnfinishedDrive;
// Makes it the record's only line.
void recordAnotherUnfinishedDrive();

// What a new start of the program makes of this computer's record for a
// drive SERIAL whose chip holds RECORDTIME and LIFECYCLE: true when the
// record counts it as unfinished (read by another process).
bool unfinishedOnANewStart(const std::string& serial, uint32_t recordTime, int lifecycle);

// Whether a box's TEXT shows SENTENCE, a translated text whose arguments
// ("%1"...) may be shown elided.
bool showsSentence(const QString& text, const QString& sentence);

} // namespace inittest
