import { createApp } from 'vue';
import App from './App.vue';
import './assets/shared.css';
import { buildRouter } from './features/shell/router';
import { siteinfo } from './config/siteinfo';
import { configureRequest } from './features/rest/request';
import { isInDesktopHost } from './features/host';
import { disableWinCtxMenu, listenWindowEvents } from './features/windows/helpers';
import { setNavigator } from './features/windows/navigation';
import { endSession } from './features/shell/session';
import { loadMessaging } from './app/messaging';
import { shellPlugin } from './features/shell/plugin';
import { store } from './store';
import { installAlerts } from './features/alerts/install';
import { installUpdates } from './features/update/install';
import { installAvatarFallback } from './features/shell/avatar-fallback';

document.title = siteinfo.webName;
if (siteinfo.isConsole) {
  for (const level of ['log', 'info', 'debug'] as const) console[level] = () => undefined;
}
if (isInDesktopHost()) {
  listenWindowEvents();
  disableWinCtxMenu();
}

configureRequest({
  getToken: () => store.state.user.token,
  onSessionExpired: () => endSession(),
});

installAvatarFallback();
installAlerts();
// A window with a session fetches its dispatcher at once; the login page never does (see `loadMessaging`).
if (store.state.user.isLogin) void loadMessaging();

const router = buildRouter();
setNavigator((path) => router.push(path));

installUpdates();

const app = createApp(App);
app.use(router);
app.use(store);
app.provide('siteinfo', siteinfo);
app.use(shellPlugin);
app.mount('#app');

