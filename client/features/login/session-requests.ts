// The session's requests to the server: log in, check the session, log out, take a session handed over by
// another window. They write what the server answers into the store; the store itself asks the server nothing.
import type { Store } from 'vuex';
import type { RootState } from '@/store';
import { forgetSession } from '@/features/shell/forget-session';
import * as api from './api';
import type { Envelope, UserRecord } from './api';

/** Keeps the token and the user of a 200 answer; rejects with the envelope of any other. */
export async function logIn(store: Store<RootState>, { telephone, password }: { telephone: string; password: string }) {
  const answer = await api.login(String(telephone).trim(), password);
  if (answer.code !== 200) throw answer;
  store.commit('user/SET_TOKEN', answer.token ?? null);
  store.commit('user/SET_USER', answer.data ?? null);
  return answer.data as UserRecord;
}

/** The account data's first half; rejects when the session is not accepted. */
export async function checkSession(): Promise<Envelope> {
  const answer = await api.getInfo();
  if (!answer || answer.code !== 200) throw new Error('验证失败，请重新登录。');
  return answer;
}

/** The server is asked first: when it cannot be reached the user stays logged in. */
export async function logOut(store: Store<RootState>): Promise<void> {
  await api.logout();
  await forgetSession(store);
}

/** A session handed over through the window's URL: the token is kept first, then the user fetched with it. */
export async function adoptSession(store: Store<RootState>, { token, uid }: { token: string; uid: string | number }) {
  await forgetSession(store);
  store.commit('user/SET_TOKEN', token);
  store.commit('user/SET_ISLOGIN', true);
  const answer: Envelope<UserRecord> = await api.getUserInfo(uid);
  if (answer.code !== 200) throw answer;
  store.commit('user/SET_USER', answer.data ?? null);
  return answer.data as UserRecord;
}
