// SPDX-License-Identifier: MIT
#pragma once

// OpenSSL, which serves both Qt's TLS and the digests, for the life of the process.
namespace CryptoLibrary {

// Call first in main(), before anything uses OpenSSL: it keeps OpenSSL from tearing itself down in
// the process's exit handlers, where it frees every thread's state without taking the lock that a
// thread still finishing takes to free its own. Qt 6.4's QThread::wait() returns before the joined
// thread has run its thread-exit destructors, so Qt's network thread, ended with its session, or a
// pool thread that hashed files, can still be freeing that state while main() returns. Whatever
// OpenSSL holds at exit goes back to the system with the process.
void initialise();

} // namespace CryptoLibrary
