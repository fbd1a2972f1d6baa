// History-style routes: the host serves index.html for every unknown path, so "/login" or "/about" work as window
// URLs.
import { createRouter, createWebHistory } from 'vue-router';
import { isInDesktopHost } from '@/features/host';
import { loginWin, showWin } from '@/features/windows/helpers';
import { store } from '@/store';
import { routes } from './routes';
import { installGuard } from './guard';
import { dataStartup } from './session';
import { friendAliases } from './database';

export function buildRouter() {
  const router = createRouter({ history: createWebHistory(), routes });
  installGuard(router, {
    store,
    inHost: isInDesktopHost,
    loginWin: () => loginWin(),
    showWin,
    dataStartup,
    friendAliases,
  });
  return router;
}

export { routes };
