// Window and appearance state of one window: skin, side bar, maximise/minimise flags.
import type { Module } from 'vuex';
import { Storage } from '@/features/shell/storage';
import { siteinfo } from '@/config/siteinfo';

/** The tool bar spans the top of the window; the only layout the client has. */
const WIN_TYPE_TOP_BAR = 'top';

export interface AppState {
  skin: string;
  isSideCollapsed: boolean;
  winType: string;
  isWinMaximize: boolean;
  isWinMinimize: boolean;
}

function initialAppState(): AppState {
  return {
    skin: Storage.get('skin3.0') || siteinfo.skin,
    isSideCollapsed: Storage.getJSON<boolean>('isSideCollapsed') === true,
    winType: WIN_TYPE_TOP_BAR,
    isWinMaximize: false,
    isWinMinimize: false,
  };
}

export const app: Module<AppState, unknown> = {
  namespaced: true,
  state: initialAppState,
  mutations: {
    SET_WINMAXIMIZE(state, value: boolean) {
      Storage.set('isWinMaximize', String(Boolean(value)));
      state.isWinMaximize = Boolean(value);
    },
    SET_WINMINIMIZE(state, value: boolean) {
      Storage.set('isWinMinimize', String(Boolean(value)));
      state.isWinMinimize = Boolean(value);
    },
    SET_SIDECOLLAPSED(state, value: boolean) {
      Storage.set('isSideCollapsed', String(Boolean(value)));
      state.isSideCollapsed = Boolean(value);
    },
    SET_SKIN(state, value: string) {
      Storage.set('skin3.0', value);
      state.skin = value;
    },
  },
};
