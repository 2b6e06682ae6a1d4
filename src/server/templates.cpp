// The control page: loading the template set from the template directory
// (initTemplates), rendering it into a response (renderTemplate) and the
// handler of "/" (homeHandler).
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/fs/env.h"
#include "platform/fs/path.h"
#include "platform/fs/read_file.h"
#include "platform/fs/walk.h"
#include "platform/tmpl/set.h"
#include "server/app.h"
#include "server/template_name_rule.h"

namespace tavrelin::server {
namespace {

// kOsWord is the operating-system word of the template-name rule.
constexpr const char* kOsWord = "windows";

// templateWalkStep appends template files to `list`; it stops the walk at
// any error the walk hands in.
Error templateWalkStep(const TemplateNameRule& rule, std::vector<std::string>* list,
                       const std::string& path, const fs::DirEntry* entry, const Error& err) {
  if (err) return err;
  if (entry->is_dir) return Error();
  if (rule.Matches(fs::BaseName(path))) list->push_back(path);
  return Error();
}

// parseTemplateFiles reads and parses the files in order, each named by its
// base name; the first read or parse failure ends it with no set.
std::pair<std::shared_ptr<const tmpl::Set>, Error> parseTemplateFiles(
    const std::vector<std::string>& files) {
  tmpl::SetBuilder builder;
  for (const std::string& path : files) {
    auto [text, read_err] = fs::ReadWholeFile(*fs::Env::Default(), path, kMaxTemplateFileSize);
    if (read_err) return {nullptr, read_err};
    if (Error err = builder.Add(std::string(fs::BaseName(path)), std::move(text)))
      return {nullptr, err};
  }
  return {builder.Finish(), Error()};
}

// PageOutput passes the page's output into the response in pieces of up to
// kPageBufferSize bytes: it gathers small writes and sends them on when the
// next would not fit; a write as large as the buffer goes on at once.
class PageOutput : public tmpl::Writer {
 public:
  explicit PageOutput(http::ResponseWriter& w) : w_(w) {}
  Error Write(std::string_view data) override {
    if (used_ + data.size() > kPageBufferSize) {
      if (Error err = Flush()) return err;
      if (data.size() >= kPageBufferSize) return w_.Write(data);
    }
    std::memcpy(buf_ + used_, data.data(), data.size());
    used_ += data.size();
    return Error();
  }
  // Flush sends what is gathered.
  Error Flush() {
    if (used_ == 0) return Error();
    size_t n = used_;
    used_ = 0;
    return w_.Write(std::string_view(buf_, n));
  }

 private:
  http::ResponseWriter& w_;
  size_t used_ = 0;
  char buf_[kPageBufferSize];
};

}  // namespace

Error App::initTemplates() {
  TemplateNameRule rule(kOsWord);
  std::string dir = fs::JoinPath(staticPath, "template");
  std::vector<std::string> list;
  Error walk_err =
      fs::WalkDir(*fs::Env::Default(), dir,
                  [&](const std::string& path, const fs::DirEntry* entry, const Error& err) {
                    return templateWalkStep(rule, &list, path, entry, err);
                  });
  if (walk_err) return walk_err;
  if (list.empty()) return Error("no valid templates found in directory");
  auto [set, err] = parseTemplateFiles(list);
  cachedTemplates = std::move(set);
  return err;
}

Error App::renderTemplate(http::ResponseWriter& w, const tmpl::Value* data) {
  std::shared_ptr<const tmpl::Set> set;
  {
    MutexLock lock(&templatesMu);
    if (debugMode) {
      if (Error err = initTemplates()) return err;
    }
    set = cachedTemplates;
  }
  if (!set) return Error("no template set loaded");
  PageOutput out(w);
  Error err = set->Execute(out, data);
  // What was made before a failure goes out first, as it would unbuffered.
  Error flushed = out.Flush();
  return err ? err : flushed;
}

void App::homeHandler(http::ResponseWriter& w, http::Request& r) {
  if (r.path != "/") {
    http::ErrorResponse(w, "404 page not found", 404);
    return;
  }
  if (Error err = renderTemplate(w, nullptr)) http::ErrorResponse(w, err.text(), 400);
}

}  // namespace tavrelin::server
