#pragma once
// Free functions over Device objects shared by several windows: account
// queries, the records the initialization dialogs build, and the master-key
// scheme (a master device derives the administrator password of every slave
// it initializes and authenticates the seeds it gives a generator).
//
// They run on the calling thread and send their commands synchronously.
// Device errors are not caught here unless a function says so. Every key and
// password handed out is a SecureBuffer; every transient copy is wiped.

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stolvex/AccountParameters.h"
#include "stolvex/AdditionalInitInformation.h"
#include "stolvex/AdminTemplate.h"
#include "stolvex/InitDSChObj.h"
#include "stolvex/SecureBuffer.h"

class Device;

// A master key stays valid for 365 days after its creation.
constexpr int64_t kMasterKeyLifetimeSeconds = 31536000;

// Bit 6 of the account's password-policy word.
bool isPasswordMustBeChange(const std::shared_ptr<Device>& device, uint32_t accountId);
// The last account id the device reports; 255 when it reports none.
uint32_t getLastAccountIDFor(const std::shared_ptr<Device>& device);
// True when the device holds an initialization template.
bool templateIsExistFor(const std::shared_ptr<Device>& device);

// The descriptive record of an initialization. Texts are UTF-8, cut at a
// character boundary to leave room for the field's terminating zero.
AdditionalInitInformation getAdditionalInitInformationBy(const AdminTemplate& tmpl, uint32_t userNumber,
                                                         const QString& department, const QString& position,
                                                         const QString& fullName, const QString& additionalInfo,
                                                         const QString& accountNumberSkzi);
// The record against which a new user's password is checked (never sent).
// Minimum length and history count saturate at their fields' maxima.
AccountParameters getAccountParametersForUserBy(const AdminTemplate& tmpl, uint32_t accountId, const QString& userName);

// HMAC-SHA-256 of DATA under KEY: 32 bytes. Throws std::runtime_error when
// the engine fails.
SecureBuffer getPasswordFromMasterKey(const SecureBuffer& key, const std::vector<uint8_t>& data);
// The Magma-OMAC1 of SEED under the seed-authentication key, its 8 bytes as
// a little-endian number. False, MAC untouched and an error log line, when
// the engine fails.
bool seedMac(const std::vector<uint8_t>& seed, uint64_t& mac);
// A 36-byte seed from DEVICE's own generator with its Magma-OMAC1 under the
// seed-authentication key. False (OUT untouched) when the engine fails.
bool genNewDeviceDSChBy(const std::shared_ptr<Device>& device, InitDSChObj& out);
// True when the device has no master key or its newest one is 365 days old.
bool masterKeyIsExpired(const std::shared_ptr<Device>& device);
// The newest master key; throws std::runtime_error when the device has none.
SecureBuffer getMasterKeyBy(const std::shared_ptr<Device>& device);
// The slave's administrator password: HMAC of its serial number under the
// master's newest key.
SecureBuffer genAdminPasswordForSlaveDev(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave);
// Signs the slave in as administrator with the first of the master's keys,
// newest first, whose derived password the slave accepts. A blocked
// administrator account stops the search. False when none fitted.
bool loginAsAdminOnSlave(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave);

// True when a file can be created, written and removed in the directory. The
// test file gets a unique name and is created exclusively, so no file of the
// user's is ever touched.
bool isVolumeWritable(const std::string& directory);

// The UTF-8 bytes of TEXT cut to at most MAXBYTES without splitting a character.
std::string utf8Prefix(const QString& text, std::size_t maxBytes);
