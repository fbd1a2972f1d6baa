// The update flow wired to the host, the widget kit's toasts and the dialogs. Loaded on first use, so the entry of
// the client carries none of it.
import { h, reactive, render, type Component } from 'vue';
import { ElMessage } from 'element-plus';
import 'element-plus/es/components/message/style/css';
import { cancelUpdateDownload, checkForUpdate, downloadUpdate, isInDesktopHost, openUrl, progressChannel } from '@/features/host';
import { siteinfo } from '@/config/siteinfo';
import { holdBrowserView, releaseBrowserView } from '@/features/browser/layer';
import { Storage } from '@/features/shell/storage';
import { createUpdateFlow, type AnnouncementLog, type UpdateUi } from './update-flow';
import type { DownloadProgress } from './format';
import UpdateNotice from './UpdateNotice.vue';
import UpdateDownload from './UpdateDownload.vue';

/** Shows a component in a layer of its own; the browser's native views step aside while it is open. */
function mountLayer(component: Component, props: Record<string, unknown>, onClosed?: () => void): { close(): void } {
  const host = document.createElement('div');
  document.body.appendChild(host);
  holdBrowserView();
  let open = true;
  const close = () => {
    if (!open) return;
    open = false;
    render(null, host);
    host.remove();
    releaseBrowserView();
    onClosed?.();
  };
  render(h(component, { ...props, onClose: close }), host);
  return { close };
}

const ui: UpdateUi = {
  toast(type, message, duration) {
    return ElMessage({ type, message, duration });
  },
  openNotice(result, onUpdate, onClosed, onOpenInBrowser) {
    return mountLayer(UpdateNotice, { result, onUpdate, onOpenInBrowser }, onClosed);
  },
  openDownload(initial, onCancel) {
    const view = reactive(initial);
    return { view, ...mountLayer(UpdateDownload, { view, onCancel }) };
  },
};

const ANNOUNCED_KEY = 'ovix_update_announced';

// In the web storage, which all windows of the app share.
const announcements: AnnouncementLog = {
  last() {
    const stored = Storage.getJSON<{ version?: unknown; at?: unknown }>(ANNOUNCED_KEY);
    return stored && typeof stored.version === 'string' && typeof stored.at === 'number'
      ? { version: stored.version, at: stored.at }
      : null;
  },
  note(version, at) {
    Storage.set(ANNOUNCED_KEY, JSON.stringify({ version, at }));
  },
};

const updateFlow = createUpdateFlow({
  announcements,
  host: {
    inHost: isInDesktopHost,
    check: checkForUpdate,
    download: (url, fileName, onEvent) => downloadUpdate(url, fileName, progressChannel<DownloadProgress>(onEvent)),
    cancel: cancelUpdateDownload,
    openInBrowser: (url) => openUrl(url),
  },
  ui,
  manifestUrl: () => siteinfo.updateManifestUrl,
  later: (fn, ms) => void setTimeout(fn, ms),
  now: () => Date.now(),
});

export const promptUpdateCheck = updateFlow.promptUpdateCheck;
