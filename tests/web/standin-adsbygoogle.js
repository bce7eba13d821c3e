// A stand-in of our own for the ad network's script (AdSense's adsbygoogle.js with the ad
// placement API), served by the tests on 127.0.0.1 in its place. It keeps the contract the
// network documents and nothing more:
// - the page's queue (window.adsbygoogle, an array until the script arrives) is taken over and
//   everything pushed before is handled in order; adBreak and adConfig arrive as pushes;
// - adConfig's onReady is called once the API is ready (after ?ready=MS here, a slow start);
//   a break asked before that ends at once with breakStatus "notReady";
// - a break that shows an ad calls beforeAd, puts the ad up, calls afterAd when it goes, then
//   adBreakDone; one that shows nothing calls only adBreakDone, with its breakStatus;
// - one ad at a time: a break asked while another runs ends with "frequencyCapped";
// - a display unit (<ins class="adsbygoogle">) pushed with {} gets data-adsbygoogle-status
//   "done" and data-ad-status "filled" or "unfilled".
// The test steers it through window.standin: `next` (the breakStatus of the next break),
// `hold` (an ad stays up until standin.release()), `delay` (ms before beforeAd), `banner`
// (the display unit's status), and `probe` (called at each step, its answers kept in `trace`).
(function () {
  'use strict';
  var me = document.currentScript;
  var readyAfter = Number(new URL(me.src).searchParams.get('ready') || 0);
  var earlier = window.adsbygoogle || [];
  var ready = false, waiting = [], running = null;
  var standin = window.standin = {
    src: me.src, ready: false, next: 'viewed', hold: false, delay: 0, banner: 'filled', release: null,
    breaks: [], configs: [], trace: [], probe: null,
    // What the page set before the script came: the tags for a children's game.
    tags: {
      ageTreatment: window.google_tag_for_age_treatment,
      childDirected: window.google_tag_for_child_directed_treatment,
      nonPersonalized: earlier.requestNonPersonalizedAds,
      scriptChildDirected: me.getAttribute('data-tag-for-child-directed-treatment'),
      client: me.getAttribute('data-ad-client'),
    },
  };

  function note(step) { standin.trace.push([step, standin.probe ? standin.probe() : null]); }

  function done(p, status) {
    if (running === p) running = null;
    note('adBreakDone ' + status);
    if (p.adBreakDone) p.adBreakDone({ breakType: p.type, breakName: p.name, breakFormat: 'interstitial', breakStatus: status });
  }

  function adBreak(p) {
    standin.breaks.push({ type: p.type, name: p.name });
    if (!ready) return done(p, 'notReady');
    if (running) return done(p, 'frequencyCapped');
    var status = standin.next;
    if (status !== 'viewed' && status !== 'dismissed') return done(p, status);
    running = p;
    setTimeout(function () {
      if (p.beforeAd) p.beforeAd();
      note('beforeAd');
      var ad = document.createElement('div');
      ad.id = 'standin-interstitial';
      ad.textContent = 'Stand-in ad';
      ad.style.cssText = 'position:fixed;inset:0;background:#246;color:#fff;z-index:10';
      document.body.appendChild(ad);
      var finish = function () {
        standin.release = null;
        ad.remove();
        note('ad gone');
        if (p.afterAd) p.afterAd();
        note('afterAd');
        done(p, status);
      };
      if (standin.hold) standin.release = finish;
      else setTimeout(finish, 100);
    }, standin.delay);
  }

  function fill(unit) {
    unit.setAttribute('data-adsbygoogle-status', 'done');
    setTimeout(function () {
      if (standin.banner === 'filled') unit.innerHTML = '<div style="height:100%;background:#fc0">Stand-in banner</div>';
      unit.setAttribute('data-ad-status', standin.banner);
    }, 50);
  }

  function push(o) {
    if (o && typeof o.type === 'string') return adBreak(o);
    if (o && ('preloadAdBreaks' in o || 'sound' in o || 'onReady' in o)) {
      standin.configs.push({ preloadAdBreaks: o.preloadAdBreaks, sound: o.sound });
      if (o.onReady) { if (ready) o.onReady(); else waiting.push(o.onReady); }
      return;
    }
    var unit = document.querySelector('ins.adsbygoogle:not([data-adsbygoogle-status])');
    if (unit) fill(unit);
  }

  setTimeout(function () {
    ready = standin.ready = true;
    waiting.splice(0).forEach(function (f) { f(); });
  }, readyAfter);
  window.adsbygoogle = { push: push, requestNonPersonalizedAds: earlier.requestNonPersonalizedAds };
  Array.prototype.slice.call(earlier).forEach(push);
})();
