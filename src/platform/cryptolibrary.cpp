// SPDX-License-Identifier: MIT
#include "cryptolibrary.h"

#include "platform/logging.h"

#include <openssl/crypto.h>

namespace CryptoLibrary {

void initialise()
{
    // The first initialisation decides: Qt's later ones no longer register the exit handler.
    if (OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1)
        qCWarning(lcPlatform, "OpenSSL could not be initialised");
}

} // namespace CryptoLibrary
