/*
 * Runs one GET on a private pair of libcurl handles, an easy one inside a multi one. Get() sets up
 * the transfer, and repeated Poll() calls drive it while curl hands body chunks to HttpWriter,
 * which appends them to the request. When curl reports the end, Poll() turns the result into a
 * status and an error. Header() gives nothing until then.
 */
#include "engine/io/Http.h"

#include <curl/curl.h>

#include <fstream>
#include <iterator>
#include <mutex>

namespace engine {

struct HttpRequest::Impl {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string caBlob;
  uint64_t maxBytes = 0;
  bool tooLarge = false;
  // The easy handle leaves the multi handle before either is cleaned up, as libcurl requires. The
  // header list goes last because the easy handle refers to it without copying. The checks cover a
  // request whose setup stopped halfway.
  ~Impl() {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
  }
};

struct HttpWriter {
  // Returning fewer bytes than offered makes curl end the transfer with a write error, so tooLarge
  // records the real reason for Poll(). With maxBytes 100 and 90 held, a chunk of 10 is kept and
  // one of 20 is refused whole.
  static size_t Write(char* data, size_t size, size_t n, void* user) {
    auto* r = static_cast<HttpRequest*>(user);
    size_t bytes = size * n;
    if (r->body_.size() + bytes > r->impl_->maxBytes) {
      r->impl_->tooLarge = true;
      return 0;  // aborts the transfer
    }
    r->body_.insert(r->body_.end(), data, data + bytes);
    return bytes;
  }
};

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

std::unique_ptr<HttpRequest> HttpRequest::Get(const std::string& url, const HttpOptions& o) {
  GlobalInit();
  std::unique_ptr<HttpRequest> r(new HttpRequest());
  r->url_ = url;
  r->impl_ = std::make_unique<Impl>();
  r->impl_->maxBytes = o.maxBytes;
  // Setup failures still yield a request, already done, so callers find them through Poll() and
  // error() and need no null check.
  auto finishWith = [&](const std::string& why) {
    r->error_ = why;
    r->done_ = true;
    return std::move(r);
  };
  r->impl_->easy = curl_easy_init();
  r->impl_->multi = curl_multi_init();
  CURL* h = r->impl_->easy;
  if (!h || !r->impl_->multi) return finishWith("cannot create a transfer");
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, o.connectTimeoutMs);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, o.timeoutMs);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, o.stallSeconds);
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.maxBytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &HttpWriter::Write);
  // The raw pointer stays valid when the unique_ptr is returned, since only ownership moves and
  // not the request.
  curl_easy_setopt(h, CURLOPT_WRITEDATA, r.get());
  for (const std::string& line : o.headers) {
    // A failed append returns null and leaves the old list intact, so that list stays in Impl to
    // be freed.
    curl_slist* more = curl_slist_append(r->impl_->headers, line.c_str());
    if (!more) return finishWith("cannot create a transfer");
    r->impl_->headers = more;
  }
  if (r->impl_->headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, r->impl_->headers);
  if (!o.caFile.empty()) {
    // Trust the system's authorities and one more: both go in one in-memory bundle.
    std::string extra;
    if (!ReadFile(o.caFile, &extra)) return finishWith("cannot read CA file " + o.caFile);
    char* systemBundle = nullptr;
    curl_easy_getinfo(h, CURLINFO_CAINFO, &systemBundle);
    if (systemBundle) ReadFile(systemBundle, &r->impl_->caBlob);
    // The newline keeps the two PEM texts apart when the first lacks a final line break.
    r->impl_->caBlob += "\n" + extra;
    // With NOCOPY curl reads caBlob in place, so the string must stay unchanged as long as the
    // handle may use it.
    curl_blob blob{r->impl_->caBlob.data(), r->impl_->caBlob.size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
  }
  curl_multi_add_handle(r->impl_->multi, h);
  return r;
}

HttpRequest::~HttpRequest() = default;

std::string HttpRequest::Header(const std::string& name) const {
  curl_header* h = nullptr;
  if (!done_ || !impl_->easy || curl_easy_header(impl_->easy, name.c_str(), 0, CURLH_HEADER, -1, &h) != CURLHE_OK) return {};
  return h->value;
}

bool HttpRequest::Poll(double waitSeconds) {
  if (done_) return true;
  int running = 0;
  CURLMcode mc = curl_multi_perform(impl_->multi, &running);
  if (mc == CURLM_OK && running > 0 && waitSeconds > 0) {
    // Seconds become whole milliseconds, rounded to nearest: 0.0167 gives 17.2, cut to 17.
    mc = curl_multi_poll(impl_->multi, nullptr, 0, static_cast<int>(waitSeconds * 1000.0 + 0.5), nullptr);
    if (mc == CURLM_OK) mc = curl_multi_perform(impl_->multi, &running);
  }
  if (mc != CURLM_OK) {
    error_ = curl_multi_strerror(mc);
    done_ = true;
    return true;
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    CURLcode rc = msg->data.result;
    long code = 0;
    curl_easy_getinfo(impl_->easy, CURLINFO_RESPONSE_CODE, &code);
    status_ = code;
    // Tested before the general case, which would report the refused chunk as a mere write error.
    if (impl_->tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
      error_ = "body larger than the limit";
    } else if (rc != CURLE_OK) {
      error_ = curl_easy_strerror(rc);
    } else if (url_.rfind("file:", 0) != 0 && (code < 200 || code > 299)) {
      error_ = "HTTP " + std::to_string(code);
    }
    // A partial body or an error page is dropped, while the status and headers stay readable.
    if (!error_.empty()) body_.clear();
    done_ = true;
  }
  return done_;
}

}  // namespace engine
