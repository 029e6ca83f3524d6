// Stand-in for Windows DPAPI (current-user scope). A per-user secret file in
// the user's configuration folder seals blobs with XChaCha20-Poly1305; another
// user (another HOME) holds another secret and cannot open them. Blobs carry
// no path, so protected files may move between folders.
#pragma once

#include <expected>
#include <string>

#include "shared/bytes.h"

namespace vt::platform {

enum class DpapiError { NoUserFolder, SecretUnavailable, Malformed, Unauthentic };

std::expected<Bytes, DpapiError> dpapi_protect(ByteView plain);
std::expected<Bytes, DpapiError> dpapi_unprotect(ByteView blob);

// Before the first key is protected (nothing sealed with the secret can
// exist yet): a secret file shorter than a secret, left by a crash while it
// was written, is deleted so that a new one is made. Temporary secret files
// older than a minute are removed in any case.
void discard_incomplete_user_secret();
// Temporary secret files older than a minute (a secret being written by
// another start is younger), at every start.
void sweep_user_secret_temporaries();

}  // namespace vt::platform
