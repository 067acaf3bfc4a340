// The block index, the conditional links inside each block, and line access
// through them.
#include <cstring>

#include "uiscript/fe_error_texts.h"
#include "uiscript/fe_format.h"
#include "uiscript/fe_normalise.h"
#include "uiscript/fe_script_source.h"

qnFEScriptSource::LineKind qnFEScriptSource::ClassifyLine(const std::string& text) const {
  const size_t end = text.find(' ');
  const std::string word = text.substr(0, end);
  if (word.empty()) return LineKind::kNoWord;
  std::string_view shown = word;
  char expanded[qn::kFEWordSize];
  if (str_vars_) {
    // A word too long to expand is none of the three keywords.
    if (!Expand(word.c_str(), expanded, sizeof expanded)) return LineKind::kOther;
    shown = expanded;
  }
  if (qn::fe::WordIs(shown, "if")) return LineKind::kIf;
  if (qn::fe::WordIs(shown, "else")) return LineKind::kElse;
  if (qn::fe::WordIs(shown, "endif")) return LineKind::kEndif;
  return LineKind::kOther;
}

void qnFEScriptSource::BuildBlockIndex() {
  blocks_.clear();
  std::vector<int32_t>* current = nullptr;
  int32_t position = 0;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string& text = lines_[i].text;
    if (!text.empty() && text[0] == '#') {
      // A repeated name continues its block: the header joins the list as
      // an ordinary line and the positions go on from the list's length.
      const std::string name = text.substr(1, text.find(' ') - 1);
      current = &blocks_[name];
      position = static_cast<int32_t>(current->size());
    }
    if (current) current->push_back(static_cast<int32_t>(i));
    lines_[i].info.block_index = position++;
  }
}

// The same walk as linking each branch recursively, with the open "if" lines
// on a list of our own, so that nesting of any depth costs no stack. A line
// records the "if" whose branch holds it; an "if" records where its branches
// start and where the run goes on after the whole construct.
void qnFEScriptSource::LinkConditionals(const std::vector<int32_t>& block) {
  const auto length = static_cast<int32_t>(block.size());
  std::vector<LineKind> kinds(block.size());
  for (size_t i = 0; i < block.size(); ++i) kinds[i] = ClassifyLine(lines_[static_cast<size_t>(block[i])].text);
  auto record = [&](int32_t a) -> qnFELineInfo& {
    return lines_[static_cast<size_t>(block[static_cast<size_t>(a)])].info;
  };
  // A line the walk never reaches ends the block when it is run, rather than
  // sending the run back to the header.
  for (int32_t a = 0; a < length; ++a) {
    qnFELineInfo& r = record(a);
    r.next = r.enclosing_if = r.then_target = r.else_target = -1;
  }
  auto closes_branch = [&](int32_t a) {
    return a < length &&
           (kinds[static_cast<size_t>(a)] == LineKind::kElse || kinds[static_cast<size_t>(a)] == LineKind::kEndif);
  };
  auto inside = [&](int32_t a) { return a < length ? a : -1; };

  struct OpenIf {
    int32_t line;
    bool in_else;
  };
  std::vector<OpenIf> open;
  int32_t a = 0;
  while (a < length) {
    qnFELineInfo& r = record(a);
    r.enclosing_if = open.empty() ? -1 : open.back().line;
    r.next = r.then_target = r.else_target = -1;
    const LineKind kind = kinds[static_cast<size_t>(a)];
    if (kind == LineKind::kNoWord) {
      // Every open branch ends here and goes on at this line; the walk stops.
      for (auto it = open.rbegin(); it != open.rend(); ++it) {
        qnFELineInfo& head = record(it->line);
        if (!it->in_else) head.else_target = a;
        head.next = a;
      }
      r.enclosing_if = -1;
      break;
    }
    if (kind == LineKind::kIf) {
      if (a == length - 1) break;
      r.then_target = a + 1;
      open.push_back({a, false});
      ++a;
      continue;
    }
    if (kind == LineKind::kElse || kind == LineKind::kEndif) {
      // At the top level nothing is open to close: the walk ends.
      if (open.empty()) break;
      OpenIf& top = open.back();
      qnFELineInfo& head = record(top.line);
      if (!top.in_else && kind == LineKind::kElse) {
        head.else_target = a + 1;
        top.in_else = true;
        ++a;
        continue;
      }
      if (!top.in_else) {
        head.else_target = a + 1;
        head.next = inside(a + 1);
        open.pop_back();
        ++a;
        continue;
      }
      // The end of an else-branch: an "endif" is stepped over; another
      // "else" is looked at again by the enclosing level.
      head.next = inside(kind == LineKind::kEndif ? a + 1 : a);
      open.pop_back();
      if (kind == LineKind::kEndif) ++a;
      continue;
    }
    r.next = (a + 1 < length && !closes_branch(a + 1)) ? a + 1 : -1;
    ++a;
  }
}

const std::vector<int32_t>* qnFEScriptSource::FindBlock(const char* block) const {
  if (!block) return nullptr;
  const auto it = blocks_.find(std::string_view(block));
  return it == blocks_.end() ? nullptr : &it->second;
}

int qnFEScriptSource::HasBlock(const char* block) const { return FindBlock(block) ? 1 : 0; }

int32_t qnFEScriptSource::BlockLength(const char* block) const {
  const std::vector<int32_t>* list = FindBlock(block);
  return list ? static_cast<int32_t>(list->size()) : 0;
}

const qnFELineInfo* qnFEScriptSource::GetLineInfo(const char* block, int32_t n) const {
  const std::vector<int32_t>* list = FindBlock(block);
  if (!list || n < 0 || static_cast<size_t>(n) >= list->size()) return nullptr;
  return &lines_[static_cast<size_t>((*list)[static_cast<size_t>(n)])].info;
}

const char* qnFEScriptSource::GetBlockLine(const char* block, int32_t n, char* destination, size_t capacity) const {
  const std::vector<int32_t>* list = FindBlock(block);
  if (!list || n < 0 || static_cast<size_t>(n) >= list->size()) return nullptr;
  const qnFESourceLine& line = lines_[static_cast<size_t>((*list)[static_cast<size_t>(n)])];
  const std::string& text = line.text;
  if (!destination) return text.c_str();
  bool fits = false;
  if (str_vars_) {
    fits = Expand(text.c_str(), destination, capacity);
  } else if (text.size() + 2 <= capacity) {
    std::memcpy(destination, text.c_str(), text.size());
    destination[text.size()] = '\0';
    destination[text.size() + 1] = '\0';
    fits = true;
  }
  if (fits) return destination;
  if (capacity > 0) destination[0] = '\0';
  if (!line.reported_too_long) {
    line.reported_too_long = true;
    ReportAt(&line.info, qn::fe::FormatMessage(qn::fe_message::kLineTooLong, qn::fe::Quote(text).c_str()));
  }
  return nullptr;
}

int32_t qnFEScriptSource::NextLine(const char* block, int32_t n) const {
  // An exhausted branch goes on after its "if" construct; the enclosing
  // "if" always stands before the line, so the walk up ends.
  for (;;) {
    const qnFELineInfo* info = GetLineInfo(block, n);
    if (!info) return -1;
    if (info->next != -1) return info->next;
    if (info->enclosing_if >= n) return -1;
    n = info->enclosing_if;
  }
}

int32_t qnFEScriptSource::LineIndexOf(const char* block, int32_t n) const {
  const std::vector<int32_t>* list = FindBlock(block);
  if (!list || n < 0 || static_cast<size_t>(n) >= list->size()) return -1;
  return (*list)[static_cast<size_t>(n)];
}

const char* qnFEScriptSource::LineText(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= lines_.size()) return nullptr;
  return lines_[static_cast<size_t>(index)].text.c_str();
}

const qnFELineInfo* qnFEScriptSource::LineInfo(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= lines_.size()) return nullptr;
  return &lines_[static_cast<size_t>(index)].info;
}
