import { createApp } from 'vue';
import App from './App.vue';
import { buildRouter } from './features/shell/router';
import { siteinfo } from './features/rest/siteinfo';
import { configureRequest } from './features/rest/request';
import { isInDesktopHost } from './features/host';
import { disableWinCtxMenu, listenWindowEvents } from './features/windows/helpers';
import { setNavigator } from './features/windows/navigation';
import { endSession } from './features/shell/session';
import { shellPlugin } from './features/shell/plugin';
import { store } from './store';
import { installDispatcher } from './features/conversations/dispatch';
import { installAlerts } from './features/alerts/install';
import { installUpdates } from './features/update/install';
import { installContacts } from './features/contacts/install';
import { installGroups } from './features/groups/install';
import { installMicro } from './features/micro/install';
import { installMoments } from './features/moments/install';
import { installCalls } from './calls';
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
installDispatcher();
installAlerts();
installContacts();
installGroups();
installMicro();
installMoments();
installCalls();

const router = buildRouter();
setNavigator((path) => router.push(path));

installUpdates();

const app = createApp(App);
app.use(router);
app.use(store);
app.provide('siteinfo', siteinfo);
app.use(shellPlugin);
app.mount('#app');

