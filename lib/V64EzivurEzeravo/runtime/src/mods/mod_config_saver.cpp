/*
 * Writes mod settings and the mod list to disk on a background thread. Requests go through enqueue
 * to the save queue, where mod_config_saver_thread gathers them into a PendingSaves, copies the
 * data concerned under the manager's locks and then writes the files. After each write it raises a
 * counter, which other threads can read or wait on.
 */
#include <set>

#include <nlohmann/json.hpp>

#include "recomp/mods/json_files.hpp"
#include "recomp/mods/mod_manager.hpp"
#include "save_queue.hpp"

namespace recomp::mods {

void ModManager::enqueue(ModConfigQueueItem item) {
    // One semaphore signal per item, inside the blocking queue's enqueue.
    save_queue_->queue.enqueue(std::move(item));
}

void ModManager::queue_mod_config_save(const std::string& mod_id) { enqueue(ModConfigQueueSaveMod{mod_id}); }

void ModManager::note_saver_write() {
    {
        std::lock_guard lock(saver_count_mutex_);
        // Changed under the mutex so that a waiter can't miss the notification between testing the
        // count and going to sleep.
        saver_writes_++;
    }
    saver_count_changed_.notify_all();
}

std::uint64_t ModManager::saver_write_count() const {
    std::lock_guard lock(saver_count_mutex_);
    return saver_writes_;
}

// The count is a running total, not a number of further writes. To wait for two more, read
// saver_write_count() before queueing and pass that plus 2. Returns false if the time runs out
// first.
bool ModManager::wait_for_saver_writes(std::uint64_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(saver_count_mutex_);
    return saver_count_changed_.wait_for(lock, timeout, [&] { return saver_writes_ >= count; });
}

namespace {

struct PendingSaves {
    // A set, so ten requests for the same mod lead to one write.
    std::set<std::string> mod_ids;
    bool mod_list = false;
};

// Takes one request into pending; true for the stop request.
bool take_request(const ModConfigQueueItem& item, PendingSaves& pending) {
    if (const auto* save_mod = std::get_if<ModConfigQueueSaveMod>(&item)) {
        pending.mod_ids.insert(save_mod->mod_id);
    } else if (std::holds_alternative<ModConfigQueueEnd>(item)) {
        return true;
    } else {
        pending.mod_list = true;
    }
    return false;
}

}  // namespace

// Body of the saver thread. Collects requests until none has come for the quiet period (or a stop
// request arrives), then writes each file concerned once: the documents are taken under the
// manager mutex and, inside it, the configuration mutex; every write runs with no lock held.
void mod_config_saver_thread(ModManager* manager) {
    auto& queue = manager->save_queue_->queue;
    PendingSaves pending;
    ModConfigQueueItem item;
    bool stop = false;
    while (!stop) {
        queue.wait_dequeue(item);
        stop = take_request(item, pending);
        // Each request that arrives starts the quiet period afresh. A stop request ends the wait
        // at once, but what has been gathered is still written, because the outer loop tests stop
        // only after the writes.
        while (!stop && queue.wait_dequeue_timed(item, manager->quiet_period_)) {
            stop = take_request(item, pending);
        }

        struct ConfigWrite {
            std::filesystem::path path;
            nlohmann::json document;
        };
        std::vector<ConfigWrite> config_writes;
        std::filesystem::path list_path;
        std::set<std::string> enabled;
        std::vector<std::string> order;
        {
            std::lock_guard lock(manager->manager_mutex_);
            if (!pending.mod_ids.empty() && !manager->mod_config_folder_.empty()) {
                for (const std::string& id : pending.mod_ids) {
                    auto it = manager->opened_mods_by_id_.find(id);
                    if (it == manager->opened_mods_by_id_.end()) {
                        // The mod may no longer be open by the time its request is handled, so its
                        // save is dropped.
                        continue;
                    }
                    const config::Config& config = manager->opened_mods_[it->second].config;
                    std::lock_guard config_lock(manager->config_mutex_);
                    std::filesystem::path path = config.storage_path(manager->mod_config_folder_);
                    if (!path.empty()) {
                        config_writes.push_back({std::move(path), config.to_json()});
                    }
                }
            }
            if (pending.mod_list) {
                list_path = manager->mod_list_path_;
                enabled = manager->enabled_mods_;
                for (std::size_t index : manager->mod_order_) {
                    // Ids are copied instead of indexes, which could mean other mods once the
                    // mutex is released.
                    order.push_back(manager->opened_mods_[index].manifest.mod_id);
                }
            }
        }
        for (const ConfigWrite& write : config_writes) {
            write_json_file(write.path, write.document);
            manager->note_saver_write();
        }
        if (pending.mod_list && !list_path.empty()) {
            write_mod_list(list_path, manager->latest_game_mode(), enabled, order);
            manager->note_saver_write();
        }
        // Without this, the next round would write the same files again.
        pending = PendingSaves{};
    }
}

}  // namespace recomp::mods
