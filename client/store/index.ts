// The application store of one window: modules `app` and `user` and the flat getters the views read.
import { createStore, useStore, type Store } from 'vuex';
import { app, type AppState } from './modules/app';
import { user, type UserState } from './modules/user';

export interface RootState {
  app: AppState;
  user: UserState;
}

const userFields = [
  'token', 'user', 'isLogin', 'replyList', 'applyFriend', 'onLine', 'callId', 'rtcTime', 'aliasMap',
  'memberAlias', 'friends', 'microServerList', 'routePath', 'chatNumber', 'bookNumber', 'showId', 'isEnter',
] as const;
const appFields = ['skin', 'isWinMaximize', 'isWinMinimize', 'isSideCollapsed', 'winType'] as const;

const getters: Record<string, (state: RootState) => unknown> = {};
for (const f of userFields) getters[f] = (state) => state.user[f];
for (const f of appFields) getters[f] = (state) => state.app[f];

export function buildStore(): Store<RootState> {
  return createStore<RootState>({
    modules: { app, user } as never,
    getters,
  });
}

export const store = buildStore();

/** The window's store as components read it, with its state and getters typed. */
export function useAppStore(): Store<RootState> {
  return useStore<RootState>();
}
