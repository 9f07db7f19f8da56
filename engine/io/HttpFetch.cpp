// The web build's HTTP GET: the browser's own transfer through emscripten_fetch. The browser
// checks certificates and follows redirects itself; the body arrives whole in one callback, which
// the browser's event loop runs between two frames, and Poll() only looks whether it came.
#include <emscripten/fetch.h>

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
  attr.onsuccess = Finished;
  attr.onerror = Finished;
  auto* slot = new FetchSlot();
  attr.userData = slot;
  r->impl_->slot = slot;
  slot->fetch = emscripten_fetch(&attr, url.c_str());
  return r;
}

HttpRequest::~HttpRequest() = default;

bool HttpRequest::Poll(double) {
  if (done_) return true;
  FetchSlot* slot = impl_->slot;
  if (!slot->finished) return false;
  const emscripten_fetch_t* f = slot->fetch;
  status_ = f->status;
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
