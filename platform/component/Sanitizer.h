#pragma once
// Whether this code is built with AddressSanitizer (and its leak check), asked the way each compiler
// answers: gcc defines __SANITIZE_ADDRESS__, clang answers __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define QHS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QHS_ADDRESS_SANITIZER 1
#endif
#endif
