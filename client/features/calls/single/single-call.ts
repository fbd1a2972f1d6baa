// The one-to-one call controller (`single`): feeds events to the call state machine and carries out its
// effects: local media, the peer connection, signalling, tones, the timer, records and the window. The page
// reads `view`.
import { reactive } from 'vue';
import { ElMessage } from 'element-plus';
import 'element-plus/es/components/message/style/css';
import { calleeCandidate, idleCall, isCalleeKind, isVideoKind, onLineOf, step, timerText, type CallEvent, type CallState, type Effect, type Request } from '@/core/calls';
import { shownName } from '@/core/contacts/shown-name';
import { UserService } from '@/core/db';
import { siteinfo } from '@/config/siteinfo';
import { showWin } from '@/features/windows/helpers';
import { store } from '@/store';
import * as api from '../api';
import { hangupTone, ring, stopRing } from '../tones';
import { writeCallRecord } from '../record-writer';
import { PeerLink } from '../peer-link';

const RING_TIMEOUT_MS = 60_000;
const CLOSE_DELAY_MS = 1_500;
const TOAST_MS = 5_000;

function freshView() {
  return {
    visible: false,
    state: idleCall as CallState,
    peerName: '',
    localStream: null as MediaStream | null,
    remoteStream: null as MediaStream | null,
    timerStr: '00:00:00',
    micOn: true,
    cameraOn: true,
  };
}

class SingleCall {
  readonly view = reactive(freshView());
  private state: CallState = idleCall;
  /** Tells one call's late callbacks (media, timers, peer connection) from the next call's. */
  private serial = 0;
  /** The call's connection; its work runs in order, media before the answer included. */
  private link: PeerLink | null = null;
  private local: MediaStream | null = null;
  private ringTimer: ReturnType<typeof setTimeout> | undefined;
  private tick: ReturnType<typeof setInterval> | undefined;

  dispatch(event: CallEvent): void {
    const before = this.state;
    const { state, effects } = step(before, event);
    this.state = state;
    this.view.state = state;
    if (state === before) return void effects.forEach((e) => this.run(e));
    if (before.phase === 'idle') this.open();
    // Only a change of this call touches the shared flags, which a group call also sets.
    store.commit('user/SET_ONLINE', onLineOf(state));
    store.commit('user/SET_CALLID', onLineOf(state) ? state.peer : -1);
    for (const effect of effects) this.run(effect);
  }

  toggleMic(): void {
    this.view.micOn = !this.view.micOn;
    // The voice panel switches every track; the video panel only the sound, the camera keeps sending.
    const tracks = isVideoKind(this.state.kind) ? this.local?.getAudioTracks() : this.local?.getTracks();
    tracks?.forEach((t) => (t.enabled = this.view.micOn));
  }

  toggleCamera(): void {
    this.view.cameraOn = !this.view.cameraOn;
    this.local?.getVideoTracks().forEach((t) => (t.enabled = this.view.cameraOn));
  }

  private open(): void {
    const serial = ++this.serial;
    const peer = this.state.peer;
    this.view.visible = true;
    // An incoming call brings the main window up from the tray.
    if (isCalleeKind(this.state.kind)) showWin();
    this.view.peerName = '';
    // A call ended by the peer before its first second must not record the previous call's duration.
    store.commit('user/SET_RTC_TIME', '00:00:00');
    void UserService.getTable({ id: peer })
      .then((rows) => {
        const row = rows[0] as { name?: string; alias?: string } | undefined;
        if (serial === this.serial) this.view.peerName = shownName(peer, row?.name, { [String(peer)]: row?.alias });
      })
      .catch(() => undefined);
    const callee = isCalleeKind(this.state.kind);
    this.link = new PeerLink(
      () => this.live(serial),
      {
        candidate: (c) => {
          if (serial === this.serial) void api.transmitice(peer, callee ? calleeCandidate(c) : c).catch(() => undefined);
        },
        track: (stream) => {
          if (serial !== this.serial || this.view.remoteStream) return;
          this.view.remoteStream = stream;
          this.dispatch({ type: 'remoteMedia' });
        },
      },
      siteinfo.rtc_config,
    );
  }

  private live(serial: number): boolean {
    return serial === this.serial && this.state.phase !== 'idle' && this.state.phase !== 'closing';
  }

  private run(effect: Effect): void {
    const peer = this.state.peer;
    switch (effect.do) {
      case 'refuse':
      case 'toast':
        ElMessage({ type: 'error', message: effect.text, duration: TOAST_MS });
        return;
      case 'ring':
        return ring(this.state.kind ?? '');
      case 'stopRing':
        return stopRing();
      case 'acquireMedia':
        return this.acquire(effect.video);
      case 'armRingTimeout': {
        const serial = this.serial;
        this.ringTimer = setTimeout(() => serial === this.serial && this.dispatch({ type: 'ringTimeout' }), RING_TIMEOUT_MS);
        return;
      }
      case 'send':
        return void this.send(effect.request, effect.targetId, effect.type).catch(() => undefined);
      case 'createOffer':
        return void this.link?.offer((sdp) => api.transmitoffer(peer, sdp));
      case 'acceptOffer':
        return void this.link?.answer(effect.sdp, (sdp) => api.transmitanswer(peer, sdp));
      case 'setAnswer':
        return void this.link?.accept(effect.sdp);
      case 'addIce':
        return void this.link?.addCandidate(effect.candidate as RTCIceCandidateInit);
      case 'startTimer':
        return this.startTimer();
      case 'record':
        return void writeCallRecord({ outcome: effect.outcome, direction: effect.direction, rtcTime: store.state.user.rtcTime, kind: this.state.kind ?? 'voice', peer }).catch((e) =>
          console.warn('通话记录写入失败', e),
        );
      case 'close':
        return this.close();
    }
  }

  private send(request: Request, targetId: number, type?: 0 | 1) {
    switch (request) {
      case 'callVoice':
        return api.callVoice(targetId);
      case 'callVideo':
        return api.callVideo(targetId);
      case 'acceptCall':
        return api.acceptCall(targetId);
      case 'rejectCall':
        return api.rejectCall(targetId);
      case 'busyCall':
        return api.busyCall(targetId);
      case 'cancelCall':
        return api.cancelCall(targetId, type ?? 0);
      case 'hangup':
        return api.hangup(targetId);
    }
  }

  private acquire(video: boolean): void {
    const serial = this.serial;
    const link = this.link;
    void link?.queue(async () => {
      let stream: MediaStream;
      try {
        stream = await navigator.mediaDevices.getUserMedia({ audio: true, video });
      } catch (error) {
        console.warn('获取本地媒体失败', error);
        if (this.live(serial)) this.dispatch({ type: 'mediaFailed' });
        return;
      }
      if (!this.live(serial)) return stream.getTracks().forEach((t) => t.stop());
      this.local = stream;
      this.view.localStream = stream;
      link.addStream(stream);
      this.dispatch({ type: 'mediaReady' });
    });
  }

  private startTimer(): void {
    let seconds = 0;
    clearInterval(this.tick);
    this.tick = setInterval(() => {
      seconds += 1;
      const text = timerText(seconds);
      this.view.timerStr = text;
      store.commit('user/SET_RTC_TIME', text);
    }, 1000);
  }

  private close(): void {
    const serial = this.serial;
    clearTimeout(this.ringTimer);
    clearInterval(this.tick);
    this.local?.getTracks().forEach((t) => t.stop());
    this.local = null;
    this.link?.close();
    this.link = null;
    hangupTone();
    setTimeout(() => {
      if (serial !== this.serial) return;
      Object.assign(this.view, freshView());
      this.dispatch({ type: 'closed' });
    }, CLOSE_DELAY_MS);
  }
}

export const singleCall = new SingleCall();
