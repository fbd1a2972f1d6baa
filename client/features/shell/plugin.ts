// The client's own plug-in: widget-kit defaults, the shell's global views and the shared helpers. Icons are
// imported where they are drawn: registering the whole icon set put all of it into every page.
import type { App } from 'vue';
import { provideGlobalConfig } from 'element-plus';
import WinBar from '@/features/windows/WinBar.vue';
import NavBar from '@/features/windows/NavBar.vue';
import { UtilTime } from '@/core/view/time';
import { Storage } from './storage';
import { utils } from './utils';

export const shellPlugin = {
  install(app: App) {
    provideGlobalConfig({ size: 'small' }, app, true);
    app.component('WinBar', WinBar);
    app.component('NavBar', NavBar);
    app.provide('utils', utils);
    app.provide('storage', Storage);
    app.provide('utilTime', UtilTime);
  },
};
