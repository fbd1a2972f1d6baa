#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace ovix {

// Host state objects, registered once at start-up and living until exit; commands and handlers
// look them up by type. Reading is safe from any thread.
class StateRegistry {
public:
    template <typename State>
    void manage(std::shared_ptr<State> state, const QString &name)
    {
        std::lock_guard lock(m_mutex);
        m_states[std::type_index(typeid(State))] = std::move(state);
        m_order << name;
    }

    template <typename State>
    std::shared_ptr<State> get() const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_states.find(std::type_index(typeid(State)));
        if (found == m_states.end())
            return nullptr;
        return std::static_pointer_cast<State>(found->second);
    }

    // Names in registration order.
    QStringList registered() const
    {
        std::lock_guard lock(m_mutex);
        return m_order;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::type_index, std::shared_ptr<void>> m_states;
    QStringList m_order;
};

} // namespace ovix
