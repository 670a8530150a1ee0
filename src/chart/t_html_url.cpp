/*
 * Turns page URLs into card file names and back with the help of uriparser. HTWWWToLocal parses
 * the link, resolves it against the base or normalises it alone, checks the scheme, writes the
 * result out as text and cuts the path from that text. PARSED_URI frees the library's lists on
 * every way out. The parsed ranges point into the caller's strings, so these must stay in place
 * until the text is written.
 */
#include "chart/t_html_url.h"

#include <uriparser/Uri.h>

#include <cctype>
#include <cstring>

#include "runtime/h_memory.h"

namespace {

// Owns one parsed URI for the frame.
class PARSED_URI {
 public:
  PARSED_URI() { std::memset(&m_uri, 0, sizeof(m_uri)); }
  ~PARSED_URI() {
    if (m_parsed) uriFreeUriMembersA(&m_uri);
  }
  PARSED_URI(const PARSED_URI&) = delete;
  PARSED_URI& operator=(const PARSED_URI&) = delete;

  bool parse(const char* text) {
    const char* error = nullptr;
    m_parsed = uriParseSingleUriA(&m_uri, text, &error) == URI_SUCCESS;
    return m_parsed;
  }
  // Marks the record as filled by another call of the library.
  void filled() { m_parsed = true; }
  UriUriA* get() { return &m_uri; }
  bool absolute() const { return m_parsed && m_uri.scheme.first != nullptr; }

 private:
  UriUriA m_uri;
  bool m_parsed = false;
};

bool scheme_is(const UriUriA& uri, const char* name) {
  const size_t n = static_cast<size_t>(uri.scheme.afterLast - uri.scheme.first);
  if (n != std::strlen(name)) return false;
  for (size_t i = 0; i < n; ++i) {
    // Only the URI's side is lowered, so the name must be given in lower case.
    if (std::tolower(static_cast<unsigned char>(uri.scheme.first[i])) != name[i]) return false;
  }
  return true;
}

char* copy_block(const char* text, size_t length) {
  auto* block = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(length + 1)));
  if (block == nullptr) return nullptr;
  std::memcpy(block, text, length);
  block[length] = '\0';
  return block;
}

}  // namespace

char* HTWWWToLocal(const char* url, const char* base) {
  if (url == nullptr) return nullptr;
  PARSED_URI link;
  if (!link.parse(url)) return nullptr;
  PARSED_URI resolved;
  if (base != nullptr && base[0] != '\0') {
    PARSED_URI baseUri;
    if (!baseUri.parse(base) || !baseUri.absolute()) return nullptr;
    if (uriAddBaseUriA(resolved.get(), link.get(), baseUri.get()) != URI_SUCCESS) return nullptr;
    // The library filled this record without parse(), so it has to be marked here; otherwise the
    // destructor would not free its lists.
    resolved.filled();
  } else {
    if (!link.absolute()) return nullptr;
    if (!resolved.parse(url)) return nullptr;
    // A URL taken alone has its "." and ".." segments removed as well.
    if (uriNormalizeSyntaxExA(resolved.get(), URI_NORMALIZE_PATH) != URI_SUCCESS) return nullptr;
  }
  const UriUriA& uri = *resolved.get();
  if (!scheme_is(uri, "file") && !scheme_is(uri, "cache")) return nullptr;
  int chars = 0;
  if (uriToStringCharsRequiredA(resolved.get(), &chars) != URI_SUCCESS) return nullptr;
  // The count leaves out the terminator, hence the extra byte here and in the call below.
  auto* text = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(chars + 1)));
  if (text == nullptr) return nullptr;
  if (uriToStringA(text, resolved.get(), chars + 1, nullptr) != URI_SUCCESS) {
    H_MEMORY_vFree(text);
    return nullptr;
  }
  // The path: after "scheme:", past the authority when "//" opens one.
  const char* path = text + (uri.scheme.afterLast - uri.scheme.first) + 1;
  if (path[0] == '/' && path[1] == '/') {
    const char* slash = std::strchr(path + 2, '/');
    path = slash != nullptr ? slash : path + std::strlen(path);
  }
  size_t length = std::strcspn(path, ";?#");
  if (std::strncmp(path, "//mnt/mmc", 9) == 0) {
    ++path;
    --length;
  }
  char* local = copy_block(path, length);
  H_MEMORY_vFree(text);
  return local;
}

char* HTLocalToWWW(const char* local, const char* access) {
  if (local == nullptr || access == nullptr) return nullptr;
  const size_t a = std::strlen(access);
  const size_t n = std::strlen(local);
  auto* url = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(a + 4 + n + 1)));
  if (url == nullptr) return nullptr;
  std::memcpy(url, access, a);
  std::memcpy(url + a, ":///", 4);
  for (size_t i = 0; i < n; ++i) url[a + 4 + i] = local[i] == '\\' ? '/' : local[i];
  url[a + 4 + n] = '\0';
  return url;
}

BOOLEAN HTURL_isAbsolute(const char* url) {
  if (url == nullptr) return FALSE;
  PARSED_URI uri;
  return uri.parse(url) && uri.absolute() ? TRUE : FALSE;
}
