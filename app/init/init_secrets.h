#pragma once
// The copies of a password that an initialization makes: the field's text,
// its UTF-8 bytes and the byte buffer handed to the device. All of them are
// overwritten with random bytes on every way out.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "stolvex/SecureBuffer.h"

class QLineEdit;

namespace InitPages {

class PasswordCopies {
public:
    explicit PasswordCopies(const QString& text);
    ~PasswordCopies() { wipe(); }
    PasswordCopies(const PasswordCopies&) = delete;
    PasswordCopies& operator=(const PasswordCopies&) = delete;

    // A new byte buffer with the UTF-8 bytes; the caller wipes it.
    std::vector<uint8_t> bytes() const;
    void wipe();

private:
    QString m_text;
    QByteArray m_utf8;
};

// Empties a password field.
void clearPasswordField(QLineEdit* field);

// The opening of Initialize, the wizard's and the slave initialization's
// alike: nothing while the dialog's device work runs (BUSY); a password that
// the dialog's check (ACCEPTED, which shows its warnings) refuses empties the
// fields (RESET) and starts nothing. Otherwise the password of APPROVE in a
// wiping buffer, every copy made on the way wiped.
std::optional<SecureBuffer> passwordToInitializeWith(bool busy, const std::function<bool()>& accepted,
                                                     const std::function<void()>& reset, const QLineEdit* approve);

} // namespace InitPages
