// The readers of a backup's two JSON entries on any bytes. Beyond not
// crashing: an accepted manifest, written again, reads back equal and is the
// compact form; an accepted receipt list does the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "portable_backup/attachment_records.h"
#include "portable_backup/backup_format.h"

namespace {

[[noreturn]] void fail(const char* what) {
  __builtin_trap();
  (void)what;
}

bool same(const vt::backup::PortableBackupManifest& a, const vt::backup::PortableBackupManifest& b) {
  return a.format == b.format && a.format_version == b.format_version && a.created_at == b.created_at &&
         a.application_version == b.application_version && a.tenant_id == b.tenant_id &&
         a.tenant_display_name == b.tenant_display_name && a.fiscal_years == b.fiscal_years && a.entries == b.entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto manifest = vt::backup::read_portable_backup_manifest(text)) {
    auto written = vt::backup::encode_portable_backup_manifest(*manifest);
    if (!written) fail("accepted manifest not writable");
    auto again = vt::backup::read_portable_backup_manifest(*written);
    if (!again || !same(*manifest, *again)) fail("manifest round trip");
    auto twice = vt::backup::encode_portable_backup_manifest(*again);
    if (!twice || *twice != *written) fail("manifest not compact-stable");
  }
  if (auto records = vt::backup::read_portable_attachment_records(text)) {
    auto written = vt::backup::encode_portable_attachment_records(*records);
    if (!written) fail("accepted list not writable");
    auto again = vt::backup::read_portable_attachment_records(*written);
    if (!again || *again != *records) fail("receipt list round trip");
  }
  return 0;
}
