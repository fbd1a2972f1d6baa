// The session and the per-user lists that the views share within one window. Inside the host every window starts
// logged out and receives its session through its URL; in a browser the session is restored from local storage.
import type { Module } from 'vuex';
import { Storage } from '@/features/shell/storage';
import { inAuxiliaryWindow, isInDesktopHost } from '@/features/host/bridge';
import type { UserRecord } from '@/features/login/api';
import type { RowOf } from '@/core/db/schema';
import type { Apply } from '@/core/contacts/applies';

export interface UserState {
  isLogin: boolean;
  user: UserRecord | null;
  token: string | null;
  /** The conversation list: Replys rows joined with their latest message (columns prefixed "Messages"). */
  replyList: RowOf<'Replys'>[];
  friends: RowOf<'Friends'>[];
  /** The friend requests (News rows). */
  applyFriend: Apply[];
  /** The followed service accounts. */
  microServerList: RowOf<'Officials'>[];
  routePath: Record<string, unknown>;
  aliasMap: Record<string, string>;
  memberAlias: Record<string, string>;
  /** Group id to member id to nickname, for every group in the local store. */
  groupNicknames: Record<string, Record<string, string>>;
  chatNumber: number;
  bookNumber: number;
  rtcTime: string;
  onLine: boolean;
  callId: number;
  showId: string;
  isEnter: boolean;
}

const enterKey = (user: UserRecord | null) => (user && user.id != null ? `isEnter_${user.id}` : null);

function readEnter(user: UserRecord | null): boolean {
  const key = enterKey(user);
  if (!key) return true;
  const stored = Storage.getJSON<unknown>(key);
  return typeof stored === 'boolean' ? stored : true;
}

function initialUserState(): UserState {
  // The host's main-family windows take their session from their URL; a window beside them (about, skin, moments)
  // reads the one the main window keeps in the web storage.
  const restore = !isInDesktopHost() || inAuxiliaryWindow();
  const user = restore ? Storage.getJSON<UserRecord>('user') : null;
  return {
    isLogin: restore ? Storage.getJSON<boolean>('isLogin') === true : false,
    user: user && typeof user === 'object' ? user : null,
    token: restore ? Storage.get('token') || null : null,
    replyList: [],
    friends: [],
    applyFriend: [],
    microServerList: [],
    routePath: {},
    aliasMap: {},
    memberAlias: {},
    groupNicknames: {},
    chatNumber: 0,
    bookNumber: 0,
    rtcTime: '',
    onLine: false,
    callId: -1,
    showId: '',
    isEnter: readEnter(user && typeof user === 'object' ? user : null),
  };
}

const SESSION_KEYS = ['isLogin', 'user', 'token'];

export const user: Module<UserState, unknown> = {
  namespaced: true,
  state: initialUserState,
  mutations: {
    SET_ISLOGIN(state, value: boolean) {
      Storage.set('isLogin', String(Boolean(value)));
      state.isLogin = Boolean(value);
    },
    SET_USER(state, value: UserRecord | null | '') {
      const record = value && typeof value === 'object' ? value : null;
      Storage.set('user', JSON.stringify(record ?? value));
      state.user = record;
      state.isEnter = readEnter(record);
    },
    SET_TOKEN(state, value: string | null) {
      Storage.set('token', value ?? '');
      state.token = value || null;
    },
    SET_ENTER(state, value: boolean) {
      const key = enterKey(state.user);
      if (key) Storage.set(key, String(Boolean(value)));
      state.isEnter = Boolean(value);
    },
    SET_RTC_TIME: (state, v: string) => void (state.rtcTime = v),
    SET_REPLYLIST: (state, v: RowOf<'Replys'>[]) => void (state.replyList = v),
    SET_CHATNUMBER: (state, v: number) => void (state.chatNumber = v),
    SET_BOOKNUMBER: (state, v: number) => void (state.bookNumber = v),
    SET_FRIENDLIST: (state, v: RowOf<'Friends'>[]) => void (state.friends = v),
    SET_APPLY: (state, v: Apply[]) => void (state.applyFriend = v),
    SET_ALIAS: (state, v: Record<string, string>) => void (state.aliasMap = v),
    SET_MEMBERALIAS: (state, v: Record<string, string>) => void (state.memberAlias = v),
    SET_GROUPNICKNAMES: (state, v: Record<string, Record<string, string>>) => void (state.groupNicknames = v),
    SET_MICRO: (state, v: RowOf<'Officials'>[]) => void (state.microServerList = v),
    SET_ROUTEPATH: (state, v: Record<string, unknown>) => void (state.routePath = v),
    SET_ONLINE: (state, v: boolean) => void (state.onLine = v),
    SET_CALLID: (state, v: number) => void (state.callId = v),
    SET_SHOWID: (state, v: string) => void (state.showId = v),
    CLEAR_STATE(state) {
      state.replyList = [];
      state.friends = [];
      state.applyFriend = [];
      state.routePath = {};
      state.aliasMap = {};
      state.memberAlias = {};
      state.groupNicknames = {};
      state.showId = '';
      SESSION_KEYS.forEach((k) => Storage.del(k));
      state.isLogin = false;
      state.user = null;
      state.token = null;
    },
  },
  actions: {
    // The user's local store is closed before this by `forgetSession` (features/shell/forget-session.ts).
    async resetToken({ commit }) {
      commit('SET_TOKEN', '');
      commit('SET_USER', '');
      commit('CLEAR_STATE');
      SESSION_KEYS.forEach((k) => Storage.del(k));
    },
  },
};
