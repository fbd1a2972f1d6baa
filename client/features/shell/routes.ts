// The route table: every path the client answers, with the flags that shape the layout around it.
import type { RouteRecordRaw } from 'vue-router';

declare module 'vue-router' {
  interface RouteMeta {
    requireAuth?: boolean;
    customNavBar?: boolean;
    hideToolBar?: boolean;
    hideSideBar?: boolean;
    /** Shown by the pages that later releases fill in. */
    title?: string;
  }
}

const contactHome = () => import('@/features/contacts/ContactHome.vue');
const profile = () => import('@/features/contacts/ProfileView.vue');
const groupRoute = () => import('@/features/groups/GroupRoute.vue');
const callPages = () => import('@/features/calls/group/CallListView.vue');
const full = { customNavBar: true, hideToolBar: true, hideSideBar: true };

export const routes: RouteRecordRaw[] = [
  { name: 'login', path: '/login', component: () => import('@/features/login/LoginView.vue'), meta: { ...full } },
  { name: 'loginAuth', path: '/loginAuth', component: () => import('@/features/login/LoginAuthView.vue'), meta: { ...full } },
  { name: 'register', path: '/register', component: () => import('@/features/login/RegisterView.vue'), meta: { ...full } },
  { name: 'index', path: '/', component: () => import('./IndexView.vue'), meta: { requireAuth: true } },
  { name: 'contact', path: '/contact', component: contactHome, meta: { requireAuth: true, title: '通讯录' } },
  { name: 'uinfo', path: '/contact/uinfo', component: profile, meta: { requireAuth: true, title: '用户资料' } },
  { name: 'ginfo', path: '/contact/ginfo', component: groupRoute, meta: { requireAuth: true, title: '群资料' } },
  { name: 'newFriend', path: '/contact/new-friends', component: () => import('@/features/contacts/NewFriendsView.vue'), meta: { requireAuth: true, title: '新的朋友' } },
  { name: 'fzone', path: '/fzone', component: () => import('@/features/moments/MomentsView.vue'), meta: { requireAuth: true, hideSideBar: true, title: '朋友圈' } },
  { name: 'callList', path: '/callList', component: callPages, meta: { requireAuth: true, hideSideBar: true, title: '多人通话记录' } },
  { name: 'callInfo', path: '/callInfo', component: callPages, meta: { requireAuth: true, hideSideBar: true, title: '通话详情' } },
  { name: 'favorite', path: '/my/favorite', component: () => import('@/features/favorites/FavoriteView.vue'), meta: { requireAuth: true, title: '收藏夹' } },
  { name: 'setting', path: '/my/setting', component: () => import('@/features/settings/SettingsRoute.vue'), meta: { requireAuth: true, title: '设置' } },
  { name: 'about', path: '/about', component: () => import('@/features/settings/AboutView.vue'), meta: { customNavBar: true, title: '关于' } },
  { name: 'skin', path: '/skin', component: () => import('@/features/settings/SkinView.vue'), meta: { customNavBar: true, requireAuth: true, title: '主题换肤' } },
  { name: 'uimanager', path: '/uimanager', component: () => import('@/features/settings/UiManagerView.vue'), meta: { customNavBar: true, requireAuth: true, title: '应用设计器' } },
  { name: 'link', path: '/link', component: () => import('@/features/settings/LinkView.vue'), meta: { customNavBar: true, title: '网址预览' } },
  { name: 'video', path: '/video', component: () => import('./VideoView.vue'), meta: { customNavBar: true } },
  { name: 'groupChat', path: '/chat/group-chat', component: () => import('@/features/chat/ChatView.vue'), meta: { requireAuth: true, title: '聊天' } },
  { name: 'groupInfo', path: '/chat/group-chat/groupinfo', component: groupRoute, meta: { requireAuth: true, title: '群设置' } },
  { name: 'redPacket', path: '/chat/group-chat/redpacket', component: () => import('@/features/groups/RedPacketView.vue'), meta: { requireAuth: true, title: '发红包' } },
  { name: 'microChat', path: '/micro/chat', component: () => import('@/features/micro/MicroChat.vue'), meta: { requireAuth: true, title: '服务号消息' } },
  { name: 'micro', path: '/micro', component: () => import('@/features/micro/MicroView.vue'), meta: { requireAuth: true, title: '服务号' } },
  { name: 'microinfo', path: '/microinfo', component: () => import('@/features/micro/MicroInfo.vue'), meta: { requireAuth: true, title: '详细信息' } },
  { name: 'browser', path: '/browser', component: () => import('@/features/browser/InternalBrowser.vue'), meta: { requireAuth: true, title: '浏览器' } },
  { name: 'screenshot', path: '/screenshot', component: () => import('@/features/screenshot/ScreenshotSelector.vue'), meta: { ...full, title: '截图' } },
  { name: 'organization', path: '/organization', component: contactHome, meta: { requireAuth: true, title: '组织' } },
  { name: 'organizationUinfo', path: '/organization/uinfo', component: profile, meta: { requireAuth: true, title: '成员资料' } },
  { path: '/:pathMatch(.*)*', redirect: '/' },
];
