// The web build's HTTP GET: the browser's own transfer through emscripten_fetch. The browser
// checks certificates and follows redirects itself; the body arrives whole in one callback, which
// the browser's event loop runs between two frames, and Poll() only looks whether it came.
#include <emscripten/fetch.h>

#include <cctype>
#include <cstring>

#include "engine/io/Http.h"

namespace engine {

// What the fetch's callbacks write. It outlives a request dropped while its transfer runs: the
// browser would still write into the fetch when the transfer ends, so the fetch is closed (and
// this freed) only once it has ended.
struct FetchSlot {
  emscripten_fetch_t* fetch = nullptr;
  bool finished = false;
  bool orphaned = false;
};

struct HttpRequest::Impl {
  FetchSlot* slot = nullptr;
  uint64_t maxBytes = 0;
  // The request headers as the fetch takes them: name, value, ..., null.
  std::vector<std::string> headerText;
  std::vector<const char*> headerList;
  std::string responseHeaders;  // read once the transfer has ended
  ~Impl() {
    if (!slot) return;
    if (slot->finished) {
      emscripten_fetch_close(slot->fetch);
      delete slot;
    } else {
      slot->orphaned = true;
    }
  }
};

namespace {

void Finished(emscripten_fetch_t* fetch) {
  auto* slot = static_cast<FetchSlot*>(fetch->userData);
  slot->fetch = fetch;
  slot->finished = true;
  if (slot->orphaned) {
    emscripten_fetch_close(fetch);
    delete slot;
  }
}

}  // namespace

std::unique_ptr<HttpRequest> HttpRequest::Get(const std::string& url, const HttpOptions& o) {
  std::unique_ptr<HttpRequest> r(new HttpRequest());
  r->url_ = url;
  r->impl_ = std::make_unique<Impl>();
  r->impl_->maxBytes = o.maxBytes;
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    r->error_ = "only http and https addresses are fetched in the browser";
    r->done_ = true;
    return r;
  }
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned long>(o.timeoutMs);
  for (const std::string& line : o.headers) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    size_t from = line.find_first_not_of(' ', colon + 1);
    r->impl_->headerText.push_back(line.substr(0, colon));
    r->impl_->headerText.push_back(from == std::string::npos ? std::string() : line.substr(from));
  }
  for (const std::string& t : r->impl_->headerText) r->impl_->headerList.push_back(t.c_str());
  r->impl_->headerList.push_back(nullptr);
  attr.requestHeaders = r->impl_->headerList.data();
  attr.onsuccess = Finished;
  attr.onerror = Finished;
  auto* slot = new FetchSlot();
  attr.userData = slot;
  r->impl_->slot = slot;
  slot->fetch = emscripten_fetch(&attr, url.c_str());
  return r;
}

HttpRequest::~HttpRequest() = default;

std::string HttpRequest::Header(const std::string& name) const {
  if (!done_) return {};
  // "Name: value\r\n" lines; names in any case.
  const std::string& all = impl_->responseHeaders;
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t colon = line.find(':');
    if (colon != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < colon && same; ++i)
      same = std::tolower(static_cast<unsigned char>(line[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (!same) continue;
    size_t from = line.find_first_not_of(' ', colon + 1);
    return from == std::string::npos ? std::string() : line.substr(from);
  }
  return {};
}

bool HttpRequest::Poll(double) {
  if (done_) return true;
  FetchSlot* slot = impl_->slot;
  if (!slot->finished) return false;
  emscripten_fetch_t* f = slot->fetch;
  status_ = f->status;
  if (size_t n = emscripten_fetch_get_response_headers_length(f); n > 0) {
    impl_->responseHeaders.resize(n);
    emscripten_fetch_get_response_headers(f, impl_->responseHeaders.data(), n);
    impl_->responseHeaders.resize(std::strlen(impl_->responseHeaders.c_str()));
  }
  if (f->status == 0 || f->status == static_cast<unsigned short>(-1)) {
    status_ = 0;
    error_ = f->statusText[0] ? f->statusText : "Couldn't connect to server";
  } else if (f->status < 200 || f->status > 299) {
    error_ = "HTTP " + std::to_string(f->status);
  } else if (f->numBytes > impl_->maxBytes) {
    error_ = "body larger than the limit";
  } else {
    body_.assign(reinterpret_cast<const uint8_t*>(f->data), reinterpret_cast<const uint8_t*>(f->data) + f->numBytes);
  }
  done_ = true;
  return true;
}

}  // namespace engine
