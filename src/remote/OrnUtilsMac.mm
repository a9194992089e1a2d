// macOS services of the remote control: running applications, NSAppleScript, the open
// panel and the shared workspace. Built only on Apple platforms.

#include "OrnUtils.h"

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

namespace {
class TMacRemotePlatform : public IRemotePlatform {
  public:
    bool IsProToolsRunning() override {
        @autoreleasepool {
            for (NSRunningApplication* app in [[NSWorkspace sharedWorkspace] runningApplications]) {
                NSString* name = app.localizedName;
                if (name && IsProToolsName(QString::fromNSString(name))) return true;
            }
            return false;
        }
    }

    bool RunAppleScript(const QString& script) override {
        @autoreleasepool {
            NSAppleScript* as = [[NSAppleScript alloc] initWithSource:script.toNSString()];
            if (!as) return false;
            NSDictionary* error = nil;
            [as executeAndReturnError:&error];
#if !__has_feature(objc_arc)
            [as release];
#endif
            return error == nil;
        }
    }

    bool ChooseFolder(const QString& caption, QString& folder) override {
        @autoreleasepool {
            NSOpenPanel* panel = [NSOpenPanel openPanel];
            panel.canChooseFiles = NO;
            panel.canChooseDirectories = YES;
            panel.allowsMultipleSelection = NO;
            panel.canCreateDirectories = YES;
            if (!caption.isEmpty()) panel.title = caption.toNSString();
            if (!folder.isEmpty()) panel.directoryURL = [NSURL fileURLWithPath:folder.toNSString() isDirectory:YES];
            if ([panel runModal] != NSModalResponseOK) return false;
            NSURL* url = panel.URLs.firstObject;
            if (!url) return false;
            folder = QString::fromNSString(url.path);
            return true;
        }
    }

    void OpenWebPage(const QString& address) override {
        @autoreleasepool {
            NSURL* url = [NSURL URLWithString:address.toNSString()];
            if (url) [[NSWorkspace sharedWorkspace] openURL:url];
        }
    }
};
} // namespace

std::unique_ptr<IRemotePlatform> CreateSystemRemotePlatform() {
    return std::make_unique<TMacRemotePlatform>();
}
