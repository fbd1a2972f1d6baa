// Decides, before every navigation, between the login window and the main window, and takes over a session that
// arrives in a new main window's URL.
import type { NavigationGuardWithThis, RouteLocationNormalized, RouteLocationRaw, Router } from 'vue-router';
import type { Store } from 'vuex';
import type { RootState } from '@/store';

export interface GuardDeps {
  store: Store<RootState>;
  inHost: () => boolean;
  loginWin: () => void;
  /** A window of the host beside the main one (about, skin, ...): it never replaces the main window by a login. */
  auxiliaryWindow?: () => boolean;
  showWin: () => void;
  /** Opens the store, starts the push connection and the first fetches; not awaited. */
  dataStartup: () => Promise<void>;
  /** Friend aliases from the local store, rebuilt on every entered route. */
  friendAliases: () => Promise<Record<string, string>>;
}

function parseJSON(text: unknown): unknown {
  if (typeof text !== 'string') return undefined;
  for (const candidate of [text, safeDecode(text)]) {
    try {
      return JSON.parse(candidate);
    } catch {
      /* try the next reading */
    }
  }
  return undefined;
}

function safeDecode(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

export function createGuard(deps: GuardDeps) {
  const { store } = deps;
  // A window takes its session from its URL once; navigating back to that entry must not start it again.
  let sessionTaken = false;

  function takeSessionFromQuery(to: RouteLocationNormalized): void {
    if (sessionTaken || !deps.inHost() || to.query.user === undefined) return;
    const user = parseJSON(to.query.user);
    if (!user || typeof user !== 'object') return;
    sessionTaken = true;
    store.commit('user/SET_ISLOGIN', parseJSON(to.query.isLogin) === true);
    store.commit('user/SET_USER', user);
    store.commit('user/SET_TOKEN', typeof to.query.token === 'string' && to.query.token ? to.query.token : null);
    deps.dataStartup().catch((e) => console.error('启动数据失败', e));
  }

  async function routeCallback(to: RouteLocationNormalized): Promise<void> {
    try {
      store.commit('user/SET_ALIAS', await deps.friendAliases());
    } catch {
      /* no local store yet: keep the aliases we have */
    }
    store.commit('user/SET_ROUTEPATH', { ...to.query });
  }

  const guard = async (to: RouteLocationNormalized): Promise<true | RouteLocationRaw> => {
    takeSessionFromQuery(to);
    const inHost = deps.inHost();
    if (store.state.user.isLogin) {
      if (to.path === '/login') {
        if (!inHost) return '/';
        deps.showWin();
        return true;
      }
      await routeCallback(to);
      deps.showWin();
      return true;
    }
    if (to.meta.requireAuth) {
      if (!inHost) return { path: '/login', query: { redirect: to.fullPath } };
      if (!deps.auxiliaryWindow?.()) deps.loginWin();
      return true;
    }
    deps.showWin();
    return true;
  };
  return guard;
}

export function installGuard(router: Router, deps: GuardDeps): void {
  const guard = createGuard(deps);
  router.beforeEach(guard as NavigationGuardWithThis<undefined>);
}
