import { createApp } from 'vue';
import App from './App.vue';
import { buildRouter } from './features/shell/router';
import { siteinfo } from './features/rest/siteinfo';

document.title = siteinfo.webName;
const app = createApp(App);
app.provide('siteinfo', siteinfo);
app.use(buildRouter());
app.mount('#app');
