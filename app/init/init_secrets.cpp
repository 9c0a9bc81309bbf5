#include "init/init_secrets.h"

#include <QLineEdit>

#include "core/zkr_rng_clear_wrapper.h"

namespace InitPages {

PasswordCopies::PasswordCopies(const QString& text) : m_text(text)
{
    // Our own storage, so that wiping it leaves the field's text alone.
    m_text.detach();
    m_utf8 = m_text.toUtf8();
}

std::vector<uint8_t> PasswordCopies::bytes() const
{
    return std::vector<uint8_t>(m_utf8.constBegin(), m_utf8.constEnd());
}

void PasswordCopies::wipe()
{
    zkr_rng_clear_wrapper(m_utf8);
    zkr_rng_clear_wrapper(m_text);
}

void clearPasswordField(QLineEdit* field)
{
    field->clear();
    field->setModified(false);
}

std::optional<SecureBuffer> passwordToInitializeWith(bool busy, const std::function<bool()>& accepted,
                                                     const std::function<void()>& reset, const QLineEdit* approve)
{
    if (busy)
        return std::nullopt;
    if (!accepted()) {
        reset();
        return std::nullopt;
    }
    // The three copies of the password, wiped however this scope is left;
    // the work gets a wiping buffer of its own.
    PasswordCopies password(approve->text());
    std::vector<uint8_t> bytes = password.bytes();
    SecureBuffer secret(bytes);
    zkr_rng_clear_wrapper(bytes);
    return secret;
}

} // namespace InitPages
