/*
 * Builds layout constraints from anchors or from a visual-format string, and attaches them to the
 * view tree. Building one only fills in its fields; activate() hands it to the nearest view that
 * contains both items, and deactivate() takes it back from that owner. The format reader walks the
 * string once with a cursor and gives back a full list, or an empty one as soon as something does
 * not parse.
 */
#include <charconv>
#include <cctype>

#include "ardenlume/platform/view.hpp"

namespace ardenlume::platform {
namespace {

// The nearest view that contains both (either may be null).
std::shared_ptr<View> commonAncestor(const std::shared_ptr<View>& a, const std::shared_ptr<View>& b) {
  if (!a) return b;
  if (!b) return a;
  for (auto candidate = a; candidate; candidate = candidate->superview()) {
    // Climbing from a, the first ancestor that is b or holds b is the lowest shared one. Views in
    // separate trees share none, and activate() then does nothing.
    if (b.get() == candidate.get() || b->isDescendant(*candidate)) return candidate;
  }
  return nullptr;
}

}  // namespace

void LayoutConstraint::activate() {
  // A constraint already attached is left alone, so activating twice does not add it twice.
  if (active) return;
  if (auto view = commonAncestor(firstItem.lock(), secondItem.lock())) view->addConstraint(shared_from_this());
}

void LayoutConstraint::deactivate() {
  if (auto view = owner.lock()) {
    // shared_from_this() needs the constraint to be held by a shared_ptr, as those built here with
    // make_shared are.
    view->removeConstraint(shared_from_this());
  } else {
    // With no living owner there is no list to leave, so only the flag is cleared.
    active = false;
  }
}

void activateConstraints(const std::vector<ConstraintPtr>& constraints) {
  for (const auto& c : constraints) {
    if (c) c->activate();
  }
}
ConstraintPtr LayoutAnchor::constraint(const LayoutAnchor& equalTo, double constant) const {
  auto c = std::make_shared<LayoutConstraint>();
  c->firstItem = view_;
  c->firstAttribute = attribute_;
  c->firstToSafeArea = safeArea_;
  c->secondItem = equalTo.view_;
  c->secondAttribute = equalTo.attribute_;
  c->secondToSafeArea = equalTo.safeArea_;
  c->constant = constant;
  return c;
}

ConstraintPtr LayoutAnchor::constraint(double equalToConstant) const {
  auto c = std::make_shared<LayoutConstraint>();
  c->firstItem = view_;
  c->firstAttribute = attribute_;
  c->firstToSafeArea = safeArea_;
  // The second item stays null, so commonAncestor() picks the view itself to hold a fixed size.
  c->constant = equalToConstant;
  return c;
}

namespace {

// The text is held by reference and must outlive the parser. A failed eat() leaves the cursor
// where it was.
struct FormatParser {
  const std::string& text;
  std::size_t pos = 0;

  bool eat(char c) {
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  std::optional<double> number() {
    const std::size_t start = pos;
    while (pos < text.size() && (std::isdigit(static_cast<unsigned char>(text[pos])) || text[pos] == '.')) ++pos;
    if (start == pos) return std::nullopt;
    // from_chars neither throws nor reads past the digits; "." or a value
    // beyond a double is malformed text like any other.
    double value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + pos;
    const auto [end, ec] = std::from_chars(first, last, value);
    // The scan accepts several dots, but for "1.5.2" from_chars stops after "1.5", so end differs
    // from last and the number is refused.
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
  }
  // "-N-" or "-" (standard spacing); nothing when no connection follows.
  std::optional<double> spacing() {
    // "[a][b]" gives 0, "[a]-[b]" gives 8 and "[a]-20-[b]" gives 20; "[a]-20[b]" lacks the closing
    // dash and gives nullopt, which fails the whole format.
    if (!eat('-')) return 0.0;
    const auto n = number();
    if (!n) return 8.0;  // the standard spacing between views
    if (!eat('-')) return std::nullopt;
    return *n;
  }
};

}  // namespace

std::vector<ConstraintPtr> constraintsWithVisualFormat(const std::string& format,
                                                       const std::map<std::string, std::shared_ptr<View>>& views) {
  FormatParser p{format};
  bool vertical = false;
  if (format.rfind("V:", 0) == 0) {
    vertical = true;
    // Skips the axis prefix; a format without one is read as horizontal.
    p.pos = 2;
  } else if (format.rfind("H:", 0) == 0) {
    p.pos = 2;
  }
  const auto lead = vertical ? LayoutAttribute::top : LayoutAttribute::leading;
  const auto trail = vertical ? LayoutAttribute::bottom : LayoutAttribute::trailing;
  const auto extent = vertical ? LayoutAttribute::height : LayoutAttribute::width;

  std::vector<ConstraintPtr> out;
  auto make = [&](std::shared_ptr<View> first, LayoutAttribute fa, std::shared_ptr<View> second, LayoutAttribute sa,
                  double constant) {
    auto c = std::make_shared<LayoutConstraint>();
    c->firstItem = first;
    c->firstAttribute = fa;
    c->secondItem = second;
    c->secondAttribute = sa;
    c->constant = constant;
    c->identifier = format;
    out.push_back(c);
  };

  const bool fromSuperview = p.eat('|');
  std::shared_ptr<View> previous;
  std::optional<double> pendingSpacing;
  if (fromSuperview) {
    pendingSpacing = p.spacing();
    if (!pendingSpacing) return {};
  }
  while (p.eat('[')) {
    const std::size_t start = p.pos;
    while (p.pos < format.size() && format[p.pos] != ']' && format[p.pos] != '(') ++p.pos;
    const auto name = format.substr(start, p.pos - start);
    const auto it = views.find(name);
    // An unknown name or a null view drops the constraints already built too, so callers never get
    // part of a layout.
    if (it == views.end() || !it->second) return {};
    const auto view = it->second;
    if (p.eat('(')) {
      if (!p.eat('=') || !p.eat('=')) return {};
      const auto size = p.number();
      if (!size || !p.eat(')')) return {};
      make(view, extent, nullptr, LayoutAttribute::none, *size);
    }
    if (!p.eat(']')) return {};
    if (previous) {
      // For "[a]-[b]" this ties b's leading edge to a's trailing edge with constant 8.
      make(view, lead, previous, trail, pendingSpacing.value_or(0));
    } else if (fromSuperview) {
      // The superview is looked up now, so the view must already have been added to it.
      make(view, lead, view->superview(), lead, pendingSpacing.value_or(0));
    }
    previous = view;
    pendingSpacing = p.spacing();
    if (!pendingSpacing) return {};
  }
  if (p.eat('|')) {
    if (!previous) return {};
    // The superview comes first here, so the gap keeps the same positive sign as between two
    // views.
    make(previous->superview(), trail, previous, trail, pendingSpacing.value_or(0));
  }
  if (p.pos != format.size()) return {};
  return out;
}

}  // namespace ardenlume::platform
