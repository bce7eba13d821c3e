#pragma once
// Messages and scheduled calls go by method name. Each component class lists the names it
// answers in one table beside its methods:
//
//   std::span<const Method> methods() const override {
//       static const Method table[] = {method<&BalloonScript::MoveBalloon>("MoveBalloon")};
//       return table;
//   }
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace sky {

class Component;

using Arg = std::variant<std::monostate, int, float, bool, std::string>;
// The argument of a call that takes none. Shared rather than a temporary at each call, so the
// frame's many completions and timers leave no argument to destroy if the call throws: in the
// browser build that cleanup would wrap every such call in an exception trampoline.
inline const Arg kNoArg;

struct Method {
    std::string_view name;
    void (*call)(Component& self, const Arg& arg);
};

namespace detail {
template <auto Fn> struct Invoker;
template <class T, void (T::*Fn)()> struct Invoker<Fn> {
    static void call(Component& self, const Arg&) { (static_cast<T&>(self).*Fn)(); }
};
template <class T, class A, void (T::*Fn)(A)> struct Invoker<Fn> {
    using Plain = std::remove_cvref_t<A>;
    static void call(Component& self, const Arg& arg) {
        // A message sent with the wrong kind of value reaches the method with the default value,
        // as a dropped argument would.
        const Plain* value = std::get_if<Plain>(&arg);
        (static_cast<T&>(self).*Fn)(value ? *value : Plain{});
    }
};
}  // namespace detail

template <auto Fn> constexpr Method method(std::string_view name) { return {name, &detail::Invoker<Fn>::call}; }

// Finds a name in a table; nullptr when the class does not answer it.
inline const Method* findMethod(std::span<const Method> table, std::string_view name) {
    for (const Method& m : table)
        if (m.name == name) return &m;
    return nullptr;
}

}  // namespace sky
