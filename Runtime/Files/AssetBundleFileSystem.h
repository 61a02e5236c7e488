// Files: the handler of "archive:/" names, which maps the files of loaded bundles and web
// streams onto their real paths. It opens nothing itself: binding an entry rewrites it to the
// real path and hands it to that path's handler.
#pragma once

#include <string>
#include <unordered_map>

#include "Runtime/Files/FileSystemHandler.h"

class AssetBundleFileSystem : public FileSystemHandler
{
public:
    explicit AssetBundleFileSystem(const char* root = "archive:/");
    ~AssetBundleFileSystem() override;

    // Mounts the handler on the first redirect. Keys match exactly, letter case included; a
    // path given without the root names the same redirect as with it.
    void SetRedirect(const char* path, const char* target);
    // Unmounts the handler once no redirect is left.
    void RemoveRedirect(const char* path);
    bool IsMounted() const { return m_Mounted; }
    size_t RedirectCount() const { return m_Redirects.size(); }

    bool CanHandle(const char* path) const override;
    std::string ToAbsolutePath(const char* path) const override;
    bool IsAbsolutePath(const char* path) const override;
    // A redirected path is rewritten to its target and bound by the target's handler; any other
    // binds to the local handler unchanged, so it names no existing file.
    bool InitEntry(FileSystemEntry& entry) override;
    void ReleaseEntry(FileSystemEntry& entry) override;
    const char* Name() const override;

private:
    std::string KeyOf(const char* path) const;

    std::unordered_map<std::string, std::string> m_Redirects;
    std::string m_Root;
    bool m_Mounted;
};

// Created with the root "archive:/" on first use; deleted by the static teardowns.
AssetBundleFileSystem& GetAssetBundleFileSystem();
