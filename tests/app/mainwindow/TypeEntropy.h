#pragma once
// The random-number dialog answered by keystrokes until it accepts: each
// symbol shown is typed, with keystroke times a second and a bit apart.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdint>

#include "init/init_pdsh_sensor_dialog.h"

namespace mwtest {

struct SteppingClock {
    uint64_t now = 1700000000000000ull;
    uint64_t operator()() { return now += 1000003; }
};

inline void typeEntropy(BioDlg* d)
{
    d->setClock(SteppingClock());
    auto* ok = d->findChild<QPushButton*>(QStringLiteral("ok_btn"));
    for (int i = 0; i < 400 && ok && !ok->isEnabled(); ++i) {
        const QChar c = d->findChild<QLabel*>(QStringLiteral("symbol_label"))->text().at(0);
        QTest::keyClick(d, static_cast<Qt::Key>(c.toUpper().unicode()));
    }
    if (ok && ok->isEnabled())
        QTest::mouseClick(ok, Qt::LeftButton);
    else
        d->reject();
}

} // namespace mwtest
