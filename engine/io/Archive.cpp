/*
 * Reads and writes zip archives held in memory through libzip. Opening an archive walks its
 * directory once, checks the declared sizes against the limits and builds a name index; reading
 * then unpacks one entry and holds it to its declared size. Writing collects entries first and
 * does the real work in Finish, which closes the archive into a memory source and copies the bytes
 * out. In both directions libzip works on buffers owned by the Impl structs, so these must live as
 * long as the zip handle uses them.
 */
#include "engine/io/Archive.h"

#include <zip.h>

#include <cstring>
#include <list>
#include <map>

namespace engine {
namespace {

// Copies the text, because libzip's string belongs to the error object; callers therefore call
// this before zip_error_fini.
std::string ZipErrorText(zip_error_t* e) {
  const char* s = zip_error_strerror(e);
  return s ? s : "unknown zip error";
}

// Fixed time stamp of every written entry (2020-01-01 12:00), so that rebuilding the same
// sources gives the same bytes. Given as MS-DOS date and time fields: a time_t would be turned
// into local time, which differs from one time zone to the next.
constexpr zip_uint16_t kFixedDosTime = 12 << 11;
// The year since 1980 sits above bit 9, the month above bit 5 and the day in the low bits: 40 << 9
// is 20480, plus 32 for January and 1 for the first gives 20513.
constexpr zip_uint16_t kFixedDosDate = ((2020 - 1980) << 9) | (1 << 5) | 1;

}  // namespace

// The zip handle reads straight from `data`. The destructor body runs before the members are
// destroyed, so the handle is gone before its buffer is freed.
struct Archive::Impl {
  std::vector<uint8_t> data;
  zip_t* zip = nullptr;
  std::map<std::string, zip_uint64_t> index;
  ~Impl() {
    if (zip) zip_discard(zip);
  }
};

Archive::~Archive() = default;

std::unique_ptr<Archive> Archive::Open(std::vector<uint8_t> data, const ArchiveLimits& limits,
                                       std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<Archive> {
    if (error) *error = why;
    return nullptr;
  };
  if (data.empty()) return fail("empty archive");
  std::unique_ptr<Archive> a(new Archive());
  a->impl_ = std::make_unique<Impl>();
  // The buffer must be in its final place before the source is made, since the source keeps a
  // pointer into it (the 0 argument leaves ownership here).
  a->impl_->data = std::move(data);

  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(a->impl_->data.data(), a->impl_->data.size(), 0, &err);
  if (!src) {
    std::string why = ZipErrorText(&err);
    zip_error_fini(&err);
    return fail(why);
  }
  // On success the archive takes over the source; on failure the source is still ours and has to
  // be freed below.
  a->impl_->zip = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!a->impl_->zip) {
    std::string why = ZipErrorText(&err);
    zip_source_free(src);
    zip_error_fini(&err);
    return fail("not a zip archive: " + why);
  }
  zip_error_fini(&err);

  zip_int64_t n = zip_get_num_entries(a->impl_->zip, 0);
  if (n < 0) return fail("unreadable directory");
  // The count includes directory records, although these are left out of the index and entries()
  // further down.
  if (static_cast<uint64_t>(n) > limits.maxEntries) return fail("too many entries (" + std::to_string(n) + ")");
  uint64_t total = 0;
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(a->impl_->zip, static_cast<zip_uint64_t>(i), 0, &st) != 0) return fail("unreadable entry");
    if (!(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE) || !st.name) return fail("entry without name or size");
    std::string name = st.name;
    if (name.empty()) return fail("entry without name");
    if (!name.empty() && name.back() == '/') continue;  // directory record
    if (st.size > limits.maxEntrySize) return fail("entry " + name + " too large (" + std::to_string(st.size) + " bytes)");
    // The sum is tested after each entry, so it stops at the first one over the limit. With the
    // default limits six entries of 32 MiB make exactly 192 MiB and pass; one more byte is
    // refused.
    total += st.size;
    if (total > limits.maxTotalSize) return fail("archive unpacks to more than " + std::to_string(limits.maxTotalSize) + " bytes");
    // Names must be unique because Read and Has look entries up by name alone.
    if (!a->impl_->index.emplace(name, static_cast<zip_uint64_t>(i)).second) return fail("duplicate entry " + name);
    a->entries_.push_back({name, st.size});
  }
  return a;
}

bool Archive::Has(const std::string& name) const { return impl_->index.count(name) > 0; }

std::optional<std::vector<uint8_t>> Archive::Read(const std::string& name, std::string* error) const {
  auto fail = [&](const std::string& why) -> std::optional<std::vector<uint8_t>> {
    if (error) *error = why;
    return std::nullopt;
  };
  auto it = impl_->index.find(name);
  if (it == impl_->index.end()) return fail("no entry " + name);
  uint64_t size = 0;
  for (const Entry& e : entries_)
    if (e.name == name) size = e.size;
  zip_file_t* f = zip_fopen_index(impl_->zip, it->second, 0);
  if (!f) return fail("cannot open entry " + name + ": " + ZipErrorText(zip_get_error(impl_->zip)));
  // The size comes from the directory, but Open has already held it to maxEntrySize, which bounds
  // this allocation.
  std::vector<uint8_t> out(static_cast<size_t>(size));
  uint64_t got = 0;
  while (got < size) {
    zip_int64_t r = zip_fread(f, out.data() + got, size - got);
    if (r < 0) {
      std::string why = ZipErrorText(zip_file_get_error(f));
      zip_fclose(f);
      return fail("damaged entry " + name + ": " + why);
    }
    // An early end leaves `got` below `size`, which the comparison after the loop reports.
    if (r == 0) break;
    got += static_cast<uint64_t>(r);
  }
  // One more byte must not exist: an entry is never allowed to unpack past its declared size.
  uint8_t extra = 0;
  // For an entry of size 0 the loop never runs, and this is the only read that reaches the end.
  zip_int64_t more = zip_fread(f, &extra, 1);
  int closed = zip_fclose(f);
  // libzip checks the CRC when the end of the entry is read: a failure there is damage.
  if (more < 0 || closed != 0) return fail("damaged entry " + name + " (checksum)");
  if (got != size || more != 0) return fail("entry " + name + " does not match its declared size");
  return out;
}

struct ArchiveWriter::Impl {
  zip_source_t* src = nullptr;
  zip_t* zip = nullptr;
  std::list<std::vector<uint8_t>> keep;  // libzip reads the added buffers when the archive closes
  std::string error;
};

// The extra reference keeps the source alive after zip_close gives up the archive's own, so Finish
// can still read the result from it. If anything fails, `zip` stays null, Add returns false and
// Finish reports the stored error.
ArchiveWriter::ArchiveWriter() : impl_(std::make_unique<Impl>()) {
  zip_error_t err;
  zip_error_init(&err);
  impl_->src = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (impl_->src) {
    zip_source_keep(impl_->src);
    impl_->zip = zip_open_from_source(impl_->src, ZIP_TRUNCATE, &err);
  }
  if (!impl_->zip) impl_->error = ZipErrorText(&err);
  zip_error_fini(&err);
}

// After a successful Finish `zip` is null and only the source is left to release; otherwise the
// unfinished archive is discarded without being written.
ArchiveWriter::~ArchiveWriter() {
  if (impl_->zip) zip_discard(impl_->zip);
  if (impl_->src) zip_source_free(impl_->src);
}

bool ArchiveWriter::Add(const std::string& name, std::vector<uint8_t> bytes, bool compress) {
  if (!impl_->zip) return false;
  // The bytes move into `keep` before the source is made, since libzip gets only a pointer to
  // them. A list leaves earlier elements in place as it grows.
  impl_->keep.push_back(std::move(bytes));
  auto& b = impl_->keep.back();
  zip_source_t* s = zip_source_buffer(impl_->zip, b.empty() ? nullptr : b.data(), b.size(), 0);
  if (!s) return false;
  // Without the overwrite flag libzip refuses a name that was already added. A refused source
  // still belongs to the caller, hence the free below.
  zip_int64_t idx = zip_file_add(impl_->zip, name.c_str(), s, ZIP_FL_ENC_UTF_8);
  if (idx < 0) {
    zip_source_free(s);
    impl_->error = ZipErrorText(zip_get_error(impl_->zip));
    return false;
  }
  auto i = static_cast<zip_uint64_t>(idx);
  zip_set_file_compression(impl_->zip, i, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, compress ? 9 : 0);
  zip_file_set_dostime(impl_->zip, i, kFixedDosTime, kFixedDosDate, 0);
  return true;
}

std::vector<uint8_t> ArchiveWriter::Finish(std::string* error) {
  std::vector<uint8_t> out;
  if (!impl_->zip || zip_close(impl_->zip) != 0) {
    if (impl_->zip) impl_->error = ZipErrorText(zip_get_error(impl_->zip));
    if (error) *error = impl_->error;
    return out;
  }
  // zip_close has freed the handle; null keeps the destructor from discarding it again and makes a
  // later Add return false.
  impl_->zip = nullptr;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(impl_->src, &st) == 0 && zip_source_open(impl_->src) == 0) {
    out.resize(static_cast<size_t>(st.size));
    zip_int64_t r = zip_source_read(impl_->src, out.data(), st.size);
    zip_source_close(impl_->src);
    // A short read is turned into an empty result, which the check below reports as an error.
    if (r < 0 || static_cast<zip_uint64_t>(r) != st.size) out.clear();
  }
  impl_->keep.clear();
  if (out.empty() && error) *error = "cannot read the finished archive";
  return out;
}

}  // namespace engine
