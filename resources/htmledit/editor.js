// The editor's own script. It runs in an isolated world of every document the
// HTML editor control loads; page scripts never see it. Calls arrive as one
// JSON request ({op, args, quiet}) and answer one JSON text ({ok, value} or
// {ok: false, error}); events go back over the web channel.
(function () {
  'use strict';
  if (window.__vrEditor) return;

  var bridge = null;
  var queue = [];
  var dirty = false;

  function send(kind, data) {
    var text = JSON.stringify(data || {});
    if (bridge) bridge.notify(kind, text);
    else queue.push([kind, text]);
  }

  if (typeof QWebChannel !== 'undefined' && window.qt && qt.webChannelTransport) {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      bridge = channel.objects.vrbridge;
      var q = queue; queue = [];
      for (var i = 0; i < q.length; i++) bridge.notify(q[i][0], q[i][1]);
    });
  }

  var observer = new MutationObserver(function (records) {
    if (records.length) { dirty = true; send('change', {}); }
  });
  function observe() {
    observer.disconnect();
    observer.observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
  }

  function shiftState(e) {
    return { shift: e.shiftKey, ctrl: e.ctrlKey, alt: e.altKey, meta: e.metaKey };
  }
  ['keydown', 'keyup', 'keypress'].forEach(function (type) {
    document.addEventListener(type, function (e) {
      send('key', { type: type, key: e.key, code: e.code, keyCode: e.keyCode, state: shiftState(e) });
    }, true);
  });
  // Buttons as a mask: left 1, right 2, middle 4. A press reports every
  // button held down, a release the one let go.
  var releasedButton = { 0: 1, 1: 4, 2: 2 };
  function pressedButtons(e, type) {
    if (type === 'mouseup') return releasedButton[e.button] || 0;
    if (type === 'mousedown') return (e.buttons & 7) || releasedButton[e.button] || 0;
    return e.buttons & 7;
  }
  ['mousedown', 'mouseup', 'mousemove', 'click', 'dblclick', 'mouseover', 'mouseout'].forEach(function (type) {
    document.addEventListener(type, function (e) {
      // Over and out count only where the pointer enters or leaves the
      // document, not where it passes from one element to the next.
      if (type === 'mouseover' || type === 'mouseout') { if (e.relatedTarget) return; }
      else if (e.clientX < 0 || e.clientY < 0) return;
      // The border work goes first, so that a cursor change reaches the
      // control before the move that caused it.
      var buttons = pressedButtons(e, type);
      if (type === 'mousemove') resizeMouseMove(e);
      else if (type === 'mousedown') resizeMouseDown(e);
      else if (type === 'mouseup') resizeMouseUp(e);
      send('mouse', { type: type, buttons: buttons, x: e.clientX, y: e.clientY,
                      tag: e.target && e.target.tagName ? e.target.tagName.toLowerCase() : '',
                      state: shiftState(e) });
    }, true);
  });
  document.addEventListener('selectionchange', function () { send('selection', {}); });
  // The text moved on the screen without changing (the document or a part of
  // it scrolled, the view was resized): marks drawn over it are placed again.
  // Once a frame at most.
  var layoutPending = false;
  function layoutMoved() {
    if (layoutPending) return;
    layoutPending = true;
    requestAnimationFrame(function () { layoutPending = false; send('layout', {}); });
  }
  document.addEventListener('scroll', layoutMoved, true);
  window.addEventListener('resize', layoutMoved);

  // A new block made by Enter is a copy of the block it was split from: it
  // gives up a copied id (an id names one element), and where new blocks are
  // DIVs a copied paragraph becomes a DIV with the same attributes. Both
  // happen right after the engine's Enter, the DIV through the engine's own
  // command, so that undo still takes every step back.
  var elementsBeforeEnter = null;
  document.addEventListener('beforeinput', function (e) {
    elementsBeforeEnter = e.inputType === 'insertParagraph' && document.body
      ? new Set(document.body.getElementsByTagName('*')) : null;
  }, true);
  document.addEventListener('input', function (e) {
    var before = elementsBeforeEnter;
    elementsBeforeEnter = null;
    if (!before || e.inputType !== 'insertParagraph' || !document.body) return;
    var divs = document.queryCommandValue('defaultParagraphSeparator') === 'div';
    var added = [];
    var all = document.body.getElementsByTagName('*');
    for (var i = 0; i < all.length; i++) if (!before.has(all[i])) added.push(all[i]);
    added.forEach(function (el) {
      if (el.id && document.querySelectorAll('[id="' + CSS.escape(el.id) + '"]').length > 1) el.removeAttribute('id');
    });
    if (!divs) return;
    var sel = document.getSelection();
    var r = range();
    var caret = r ? { node: r.startContainer, offset: r.startOffset } : null;
    added.forEach(function (el) {
      if (el.tagName.toLowerCase() !== 'p' || !el.isConnected) return;
      var inside = document.createRange();
      inside.selectNodeContents(el);
      sel.removeAllRanges(); sel.addRange(inside);
      var attributes = Array.prototype.slice.call(el.attributes);
      document.execCommand('formatBlock', false, 'div');
      // The command keeps the block's look but not its other attributes.
      var made = range() ? closest(range().startContainer, ['div']) : null;
      if (made && made !== el)
        attributes.forEach(function (a) { if (!made.hasAttribute(a.name)) made.setAttribute(a.name, a.value); });
    });
    if (caret && caret.node.isConnected) select(caret, caret);
    else if (sel.rangeCount) sel.collapseToStart();
  }, true);
  document.addEventListener('paste', function () { send('paste', {}); }, true);

  // ---- selection helpers ----------------------------------------------------

  function range() {
    var sel = document.getSelection();
    return sel && sel.rangeCount ? sel.getRangeAt(0) : null;
  }
  // The one element a range selects whole ("control selection"), or null.
  function selectedElement(r) {
    if (!r || r.startContainer !== r.endContainer || r.endOffset !== r.startOffset + 1) return null;
    var n = r.startContainer.childNodes[r.startOffset];
    if (!n || n.nodeType !== 1) return null;
    var t = n.tagName.toLowerCase();
    return (t === 'img' || t === 'table' || t === 'hr' || t === 'input' || t === 'button') ? n : null;
  }
  function elementOf(node) {
    while (node && node.nodeType !== 1) node = node.parentNode;
    return node;
  }
  function parentElement(r) {
    if (!r) return null;
    var c = selectedElement(r);
    return c ? c.parentNode : elementOf(r.commonAncestorContainer);
  }
  function closest(node, tags) {
    for (var n = elementOf(node); n; n = n.parentNode) {
      if (n.nodeType === 1 && tags.indexOf(n.tagName.toLowerCase()) >= 0) return n;
    }
    return null;
  }
  // Pasted text that ends with a table leaves the caret in its last cell:
  // the caret goes after the table instead, into the empty paragraph that
  // follows it (made when none does), so that what comes next is not typed
  // into the table. Before is the table the caret was in before the paste.
  function caretAfterPastedTable(before) {
    var sel = document.getSelection();
    var t = sel && sel.rangeCount ? closest(sel.anchorNode, ['table']) : null;
    if (!t || t === before) return;
    for (var up = closest(t.parentNode, ['table']); up && up !== before; up = closest(up.parentNode, ['table'])) t = up;
    var next = t.nextSibling;
    while (next && next.nodeType === 3 && !/\S/.test(next.data)) next = next.nextSibling;
    var empty = next && next.nodeType === 1 && next.tagName.toLowerCase() === 'p' && !/\S/.test(next.textContent) &&
                !next.querySelector('img,table');
    if (!empty) {
      next = document.createElement('p');
      next.appendChild(document.createElement('br'));
      t.parentNode.insertBefore(next, t.nextSibling);
    }
    var r = document.createRange();
    r.setStart(next, 0);
    r.collapse(true);
    sel.removeAllRanges();
    sel.addRange(r);
  }
  function cellOf(node) {
    var cell = closest(node, ['td', 'th']);
    if (!cell) return null;
    var row = closest(cell.parentNode, ['tr']);
    var table = row ? closest(row.parentNode, ['table']) : null;
    return table ? cell : null;
  }
  function inTableCell(r) {
    if (!r || selectedElement(r)) return false;
    var c = cellOf(r.startContainer);
    return !!c && c === cellOf(r.endContainer);
  }
  function tableSelected(r) {
    if (!r) return false;
    var el = selectedElement(r);
    if (el && el.tagName.toLowerCase() === 'table') return true;
    var a = cellOf(r.startContainer), b = cellOf(r.endContainer);
    if (!a && !b) {
      if (r.collapsed) return false;
      var anc = elementOf(r.commonAncestorContainer);
      var tables = anc ? anc.getElementsByTagName('table') : [];
      for (var i = 0; i < tables.length; i++) if (r.intersectsNode(tables[i])) return true;
      return false;
    }
    return a !== b;
  }
  function selectionType() {
    var sel = document.getSelection();
    if (!sel || !sel.rangeCount) return 'None';
    if (selectedElement(sel.getRangeAt(0))) return 'Control';
    return sel.isCollapsed ? 'None' : 'Text';
  }

  function enabled(name) { try { return document.queryCommandEnabled(name); } catch (e) { return false; } }
  function state(name) { try { return document.queryCommandState(name); } catch (e) { return false; } }
  function value(name) { try { return document.queryCommandValue(name); } catch (e) { return ''; } }

  var commandNames = ['bold', 'italic', 'underline', 'cut', 'copy', 'paste', 'delete', 'undo', 'redo',
                      'fontName', 'fontSize', 'foreColor', 'indent', 'outdent', 'insertUnorderedList',
                      'insertOrderedList', 'createLink', 'insertImage', 'insertHorizontalRule',
                      'justifyLeft', 'justifyCenter', 'justifyRight', 'justifyFull', 'formatBlock', 'selectAll'];
  var stateNames = ['bold', 'italic', 'underline', 'insertUnorderedList', 'insertOrderedList',
                    'justifyNone', 'justifyLeft', 'justifyCenter', 'justifyRight', 'justifyFull'];

  // The size in points the text at the caret is drawn in (0 without a body).
  function fontPoints(r) {
    var el = r ? elementOf(r.startContainer) : null;
    if (!el || !document.body || !document.body.contains(el)) el = document.body;
    if (!el) return 0;
    return parseFloat(getComputedStyle(el).fontSize) * 0.75 || 0;
  }

  function snapshot() {
    var r = range();
    var en = {}, st = {};
    commandNames.forEach(function (n) { en[n] = enabled(n); });
    stateNames.forEach(function (n) { st[n] = state(n); });
    var sel = selectedElement(r);
    var link = null;
    var a = r ? closest(sel ? sel : r.startContainer, ['a']) : null;
    if (a) link = { href: a.getAttribute('href') || '', target: a.getAttribute('target') || '' };
    var parent = parentElement(r);
    return {
      enabled: en, state: st,
      fontName: String(value('fontName')), fontSize: String(value('fontSize')), fontPoints: fontPoints(r),
      foreColor: String(value('foreColor')), formatBlock: String(value('formatBlock')),
      selectionType: selectionType(),
      selectedTag: sel ? sel.tagName.toLowerCase() : (parent ? parent.tagName.toLowerCase() : ''),
      imageSelected: !!sel && sel.tagName.toLowerCase() === 'img',
      inTableCell: inTableCell(r), tableSelected: tableSelected(r),
      link: link,
      designMode: document.designMode === 'on'
    };
  }

  function removeForeColor() {
    var r = range();
    if (!r) return false;
    var root = elementOf(r.commonAncestorContainer) || document.body;
    var fonts = [];
    var all = root.getElementsByTagName('*');
    var list = [root];
    for (var i = 0; i < all.length; i++) list.push(all[i]);
    for (var k = 0; k < list.length; k++) {
      var el = list[k];
      if (!r.intersectsNode(el) && !el.contains(r.startContainer)) continue;
      if (el.tagName.toLowerCase() === 'font' && el.hasAttribute('color')) fonts.push(el);
      else if (el.style && el.style.color) el.style.removeProperty('color');
    }
    fonts.forEach(function (f) {
      f.removeAttribute('color');
      if (!f.attributes.length) {
        while (f.firstChild) f.parentNode.insertBefore(f.firstChild, f);
        f.parentNode.removeChild(f);
      }
    });
    return true;
  }

  // Our own sheets, adopted by the document while switched on: they never
  // show in its source. Each is built once from its rules.
  var sheets = {};
  function adoptSheet(name, on, rules) {
    var sheet = sheets[name];
    var others = (document.adoptedStyleSheets || []).filter(function (s) { return s !== sheet; });
    if (on) {
      if (!sheet) {
        sheet = sheets[name] = new CSSStyleSheet();
        sheet.replaceSync(rules());
      }
      others.push(sheet);
    }
    document.adoptedStyleSheets = others;
    return true;
  }

  // Tables without a border get dotted cell lines while editing.
  function showBorders(on) {
    return adoptSheet('borders', on, function () {
      return 'table:not([border]) td, table:not([border]) th, table[border="0"] td, ' +
             'table[border="0"] th { outline: 1px dotted #BFBFBF; }';
    });
  }


  // ---- detail glyphs ------------------------------------------------------------
  // With details shown, paragraphs, blocks, spans and forms get a small tag
  // mark at their start and end, style sheets and scripts a mark of their own
  // and images a dashed frame. The engine draws nothing on a line break or a
  // comment, so those get no mark. The marks come from an adopted sheet, so
  // the document's source never changes.
  function glyphUrl(label, width, height) {
    var svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + width + "' height='" + height + "'>" +
              "<rect x='0.5' y='0.5' width='" + (width - 1) + "' height='" + (height - 1) + "' rx='2' " +
              "fill='#FFFFE1' stroke='#808080'/><text x='" + (width / 2) + "' y='" + (height - 4) + "' " +
              "font-family='sans-serif' font-size='8' text-anchor='middle' fill='#000080'>" + label + "</text></svg>";
    return 'url("data:image/svg+xml,' + encodeURIComponent(svg) + '")';
  }
  function detailRules() {
    var rules = [];
    function mark(selector, label, width, height) {
      rules.push(selector + ' { content: ' + glyphUrl(label, width, height) + '; margin: 0 3px; ' +
                 'vertical-align: middle; }');
    }
    mark('p::before', '&#182;', 20, 15);
    mark('p::after', '/&#182;', 20, 15);
    [['div', 'DIV'], ['span', 'SPAN'], ['form', 'FORM']].forEach(function (t) {
      mark(t[0] + '::before', '&lt;' + t[1] + '&gt;', 43, 14);
      mark(t[0] + '::after', '&lt;/' + t[1] + '&gt;', 43, 14);
    });
    // Elements that show nothing themselves are drawn as their mark.
    [['body style', 'CSS'], ['body script', 'JS']].forEach(function (t) {
      rules.push(t[0] + ' { display: inline-block; width: 20px; height: 15px; margin: 0 3px; font-size: 0; ' +
                 'overflow: hidden; white-space: nowrap; vertical-align: middle; background: ' +
                 glyphUrl(t[1], 20, 15) + ' no-repeat; }');
    });
    rules.push('img { outline: 1px dashed #808080; outline-offset: 2px; }');
    return rules.join('\n');
  }
  function showDetails(on) { return adoptSheet('details', on, detailRules); }

  // The font of text the document gives none (its own rules for the body
  // come first): a family and a size in points, or neither. Tables take it
  // too, as the message says when it is sent (a document without a document
  // type would give them the engine's own size).
  function defaultFont(font) {
    var on = !!font && (!!font.family || font.points > 0);
    adoptSheet('defaultFont', on, function () {
      return ':where(body) {}\n:where(table) { font-size: inherit; }';
    });
    if (!on) return true;
    var style = sheets.defaultFont.cssRules[0].style;
    style.removeProperty('font-family');
    style.removeProperty('font-size');
    if (font.family) style.setProperty('font-family', font.family);
    if (font.points > 0) style.setProperty('font-size', font.points + 'pt');
    return true;
  }

  // ---- flat scroll bars --------------------------------------------------------
  // Flat scroll bars: plain track, thumb and arrow buttons without bevels,
  // from an adopted sheet, so the document's source never changes.
  function arrowUrl(points) {
    var svg = "<svg xmlns='http://www.w3.org/2000/svg' width='17' height='17'>" +
              "<polygon points='" + points + "' fill='#606060'/></svg>";
    return 'url("data:image/svg+xml,' + encodeURIComponent(svg) + '")';
  }
  function scrollRules() {
    var button = 'display: block; width: 17px; height: 17px; background: #F0F0F0 no-repeat center; ';
    return [
      '::-webkit-scrollbar { width: 17px; height: 17px; background: #F0F0F0; }',
      '::-webkit-scrollbar-track { background: #F0F0F0; border: none; }',
      '::-webkit-scrollbar-thumb { background: #CDCDCD; border: none; border-radius: 0; min-height: 17px; min-width: 17px; }',
      '::-webkit-scrollbar-thumb:hover { background: #A6A6A6; }',
      '::-webkit-scrollbar-corner { background: #F0F0F0; }',
      '::-webkit-scrollbar-button:single-button { ' + button + '}',
      '::-webkit-scrollbar-button:single-button:vertical:decrement { background-image: ' + arrowUrl('5,10 8.5,6 12,10') + '; }',
      '::-webkit-scrollbar-button:single-button:vertical:increment { background-image: ' + arrowUrl('5,7 8.5,11 12,7') + '; }',
      '::-webkit-scrollbar-button:single-button:horizontal:decrement { background-image: ' + arrowUrl('10,5 6,8.5 10,12') + '; }',
      '::-webkit-scrollbar-button:single-button:horizontal:increment { background-image: ' + arrowUrl('7,5 11,8.5 7,12') + '; }'
    ].join('\n');
  }
  function flatScrollBars(on) { return adoptSheet('scrollBars', on, scrollRules); }

  // ---- cell border resizing ----------------------------------------------------
  // In design mode the pointer near a cell's inner border shows a split
  // cursor, and dragging it sets the row's height or the column's widths.
  // The cursor comes from an adopted sheet, so it never shows in the source.

  var resize = {
    overridden: false, lastCursor: 0, lastHit: 0, dragging: false, kind: 0, table: null,
    column: 0, row: 0, columnOffset: 0, rowOffset: 0, targetColumn: 0, targetRow: 0
  };
  var cursorSheet = null;
  function tagOf(n) { return n && n.tagName ? n.tagName.toLowerCase() : ''; }
  function isCell(n) { var t = tagOf(n); return t === 'td' || t === 'th'; }
  // The cell's last column, 1-based, counting the spans before it.
  function cellColumn(cell) {
    var row = cell.parentNode;
    if (cell.cellIndex < 0 || !row || !row.cells) return 0;
    var n = 0;
    for (var i = 0; i <= cell.cellIndex; i++) n += row.cells[i].colSpan;
    return n;
  }
  function cellRow(cell) { return cell.parentNode && cell.parentNode.rowIndex >= 0 ? cell.parentNode.rowIndex + 1 : 0; }
  // 0 none, 1 a horizontal border (row height), 2 a vertical one (column width).
  function hitTestCellBorder(e) {
    var t = e.target;
    var tag = tagOf(t);
    if (isCell(t)) {
      try {
        var r = t.getClientRects()[0];
        var x = e.clientX, y = e.clientY, hit = 0;
        if (y < r.top + 3 || y > r.bottom - 3) {
          if (y >= r.top + 3) {
            // The bottom border of a cell spanning rows is its last row's.
            resize.rowOffset = 1 - t.rowSpan; hit = 1;
          } else if (cellRow(t) !== 1) {
            resize.rowOffset = 1; hit = 1;
          }
        } else if (x >= r.left - 3 && x <= r.left + 3) {
          if (t.cellIndex !== 0) { resize.columnOffset = t.colSpan; hit = 2; }
        } else if (x >= r.right - 3 && x <= r.right + 3) {
          if (t.cellIndex + 1 !== t.parentNode.cells.length) { resize.columnOffset = 0; hit = 2; }
        }
        resize.lastHit = hit;
      } catch (err) { /* keep the previous result */ }
      return resize.lastHit;
    }
    // Between cells the pointer is over the table or one of its row boxes.
    if (tag === 'table' || tag === 'tr' || tag === 'tbody' || tag === 'thead' || tag === 'tfoot') return resize.lastHit;
    resize.lastHit = 0;
    return 0;
  }
  function setResizeCursor(state) {
    if (state === resize.lastCursor) return;
    resize.lastCursor = state;
    resize.overridden = state !== 0;
    var others = (document.adoptedStyleSheets || []).filter(function (s) { return s !== cursorSheet; });
    if (state) {
      if (!cursorSheet) cursorSheet = new CSSStyleSheet();
      cursorSheet.replaceSync('* { cursor: ' + (state === 1 ? 'row-resize' : 'col-resize') + ' !important; }');
      others.push(cursorSheet);
    }
    document.adoptedStyleSheets = others;
    send('cursor', { state: state });
  }
  function dragTo(e) {
    var table = resize.table;
    if (!table || !table.isConnected) return;
    if (resize.kind === 1) {
      var row = table.rows[resize.targetRow - 1];
      if (!row) return;
      var height = Math.round(e.clientY - row.getBoundingClientRect().top);
      if (height > 0 && row.getAttribute('height') !== String(height)) row.setAttribute('height', String(height));
      return;
    }
    for (var i = 0; i < table.rows.length; i++) {
      var cells = table.rows[i].cells, sum = 0;
      for (var j = 0; j < cells.length; j++) {
        sum += cells[j].colSpan;
        if (sum === resize.targetColumn) {
          var width = Math.round(e.clientX - cells[j].getBoundingClientRect().left);
          if (width >= 1 && cells[j].getAttribute('width') !== String(width)) cells[j].setAttribute('width', String(width));
          break;
        }
        if (sum > resize.targetColumn) break; // a cell spanning over the column keeps its width
      }
    }
  }
  function resizeMouseMove(e) {
    if (document.designMode !== 'on') return;
    if (resize.dragging) {
      e.preventDefault();
      dragTo(e);
      return;
    }
    var hit = hitTestCellBorder(e);
    if ((resize.overridden || hit) && isCell(e.target)) {
      resize.column = cellColumn(e.target);
      resize.row = cellRow(e.target);
    }
    if (hit !== resize.lastCursor) setResizeCursor(hit);
  }
  function resizeMouseDown(e) {
    if (document.designMode !== 'on' || !resize.overridden || !(e.buttons & 1)) return;
    var hit = hitTestCellBorder(e);
    if (hit === 2) {
      resize.targetColumn = resize.column - resize.columnOffset;
      resize.kind = 2;
    } else {
      resize.targetRow = resize.row - resize.rowOffset;
      resize.kind = 1;
    }
    var table = closest(e.target, ['table']);
    if (!table) return;
    resize.table = table;
    resize.dragging = true;
    e.preventDefault();
  }
  function resizeMouseUp(e) {
    if (resize.dragging) {
      resize.dragging = false;
      resize.table = null;
      e.preventDefault();
    }
    if (document.designMode !== 'on') return;
    // A table or image resized by the user keeps its size as plain attributes.
    var el = selectedElement(range());
    var tag = tagOf(el);
    if (tag !== 'table' && tag !== 'img') return;
    ['width', 'height'].forEach(function (name) {
      var v = el.style.getPropertyValue(name);
      if (!v) return;
      el.style.removeProperty(name);
      el.setAttribute(name, v.slice(0, -2));
    });
    if (el.getAttribute('style') === '') el.removeAttribute('style');
  }
  function resetResize() {
    resize.dragging = false;
    resize.table = null;
    resize.lastHit = 0;
    setResizeCursor(0);
  }

  // ---- DOM snapshot for the serialiser ----------------------------------------
  // Elements, texts and comments as plain JSON; the program writes the HTML.

  var inlineTags = ['a', 'abbr', 'acronym', 'b', 'basefont', 'bdo', 'big', 'br', 'cite', 'code', 'dfn', 'em',
                    'font', 'i', 'img', 'input', 'kbd', 'label', 'q', 's', 'samp', 'select', 'small', 'span',
                    'strike', 'strong', 'sub', 'sup', 'textarea', 'tt', 'u', 'var'];
  var rawTags = ['script', 'style', 'title'];
  var keepSpaceTags = ['pre', 'textarea', 'listing', 'xmp', 'plaintext'];
  var nodeIds = new WeakMap();
  var nextNodeId = 1;
  function nodeId(n) {
    var id = nodeIds.get(n);
    if (!id) { id = nextNodeId++; nodeIds.set(n, id); }
    return id;
  }
  function isBlockNode(n) {
    return !n || n.nodeType === 8 || (n.nodeType === 1 && inlineTags.indexOf(n.tagName.toLowerCase()) < 0);
  }
  // White space that only separates blocks (the parser keeps the source's line
  // breaks as text nodes; they are layout of the source, not content).
  function separatorText(n) {
    if (!/^[ \t\r\n]*$/.test(n.data) || !/[\r\n]/.test(n.data)) return false;
    for (var p = n.parentNode; p && p.nodeType === 1; p = p.parentNode)
      if (keepSpaceTags.indexOf(p.tagName.toLowerCase()) >= 0) return false;
    return isBlockNode(n.previousSibling) && isBlockNode(n.nextSibling);
  }
  function domNode(n) {
    if (n.nodeType === 3) return separatorText(n) ? null : { text: n.data };
    if (n.nodeType === 8) return { comment: '<!--' + n.data + '-->' };
    if (n.nodeType !== 1) return null;
    var tag = n.tagName;
    var o = { tag: tag, id: nodeId(n) };
    if (tag.indexOf(':') >= 0 || (n instanceof HTMLUnknownElement)) o.kind = 'unknown';
    if (n.attributes.length) {
      var attrs = [];
      for (var i = 0; i < n.attributes.length; i++) {
        var a = n.attributes[i];
        attrs.push([a.name, a.name === 'style' && n.style ? n.style.cssText : a.value]);
      }
      o.attrs = attrs;
    }
    var lower = tag.toLowerCase();
    if (rawTags.indexOf(lower) >= 0) { o.inner = n.innerHTML; return o; }
    var children = [];
    for (var c = n.firstChild; c; c = c.nextSibling) {
      var d = domNode(c);
      if (d) children.push(d);
    }
    if (children.length) o.children = children;
    return o;
  }
  function domSnapshot(root) {
    return {
      htmlCount: document.getElementsByTagName('html').length,
      bodyCount: document.getElementsByTagName('body').length,
      root: root ? domNode(root) : null
    };
  }

  // ---- linear text model --------------------------------------------------------
  // The body's characters in document order; a BR and the start of a block
  // after text count as one line break ("\n"). points[p] is the DOM point of
  // the caret at position p (0 to text.length).
  function textModel() {
    var body = document.body;
    var m = { text: '', points: [] };
    if (!body) return m;
    function point(node, offset) { return { node: node, offset: offset }; }
    function lineBreak(after) {
      m.text += '\n';
      m.points[m.text.length] = after;
    }
    function walk(n) {
      for (var c = n.firstChild; c; c = c.nextSibling) {
        if (c.nodeType === 3) {
          if (separatorText(c)) continue;
          var start = m.text.length;
          for (var i = 0; i <= c.data.length; i++) m.points[start + i] = point(c, i);
          m.text += c.data;
        } else if (c.nodeType === 1) {
          var t = c.tagName.toLowerCase();
          if (t === 'br') {
            var idx = Array.prototype.indexOf.call(n.childNodes, c);
            if (m.points[m.text.length] === undefined) m.points[m.text.length] = point(n, idx);
            lineBreak(point(n, idx + 1));
            continue;
          }
          if (rawTags.indexOf(t) >= 0) continue;
          if (isBlockNode(c) && m.text.length && m.text.charAt(m.text.length - 1) !== '\n') {
            lineBreak(point(c, 0));
          }
          if (m.points[m.text.length] === undefined) m.points[m.text.length] = point(c, 0);
          walk(c);
        }
      }
    }
    m.points[0] = point(body, 0);
    walk(body);
    return m;
  }
  function positionOf(m, node, offset) {
    var r = document.createRange();
    r.setStart(node, offset);
    for (var p = 0; p < m.points.length; p++) {
      var q = m.points[p];
      if (q && r.comparePoint(q.node, q.offset) >= 0) return p;
    }
    return m.text.length;
  }
  function pointAt(m, p) {
    if (p < 0) p = 0;
    if (p > m.text.length) p = m.text.length;
    while (p > 0 && !m.points[p]) p--;
    return m.points[p];
  }
  // Client rectangles of the characters from position Start to End: one a
  // piece of text on a line, without the boxes of the elements the range
  // passes (a line break or a block's edge would add a box of its own).
  function textRects(m, start, end) {
    var out = [];
    for (var p = start; p < end; ) {
      var q = m.points[p];
      if (!q || q.node.nodeType !== 3 || q.offset >= q.node.data.length) { p++; continue; }
      // The run of this text node within the range.
      var n = q.node, from = q.offset, to = from;
      while (p < end && m.points[p] && m.points[p].node === n && m.points[p].offset === to && to < n.data.length) { p++; to++; }
      var r = document.createRange();
      r.setStart(n, from); r.setEnd(n, to);
      var list = r.getClientRects();
      for (var i = 0; i < list.length; i++)
        if (list[i].width > 0) out.push([list[i].left, list[i].top, list[i].width, list[i].height]);
    }
    return out;
  }
  // The rounded tops of the laid-out lines of the body's text, ascending.
  function lineTops() {
    var seen = {}, tops = [];
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null), n;
    while ((n = walker.nextNode())) {
      var r = document.createRange(); r.selectNodeContents(n);
      var rs = r.getClientRects();
      for (var k = 0; k < rs.length; k++) {
        var t = Math.round(rs[k].top);
        if (!seen[t]) { seen[t] = true; tops.push(t); }
      }
    }
    return tops.sort(function (x, y) { return x - y; });
  }
  // The rounded top of the character at text position P; null for a line
  // break or a character that is not laid out.
  function caretTop(m, p) {
    var q = m.points[p];
    if (!q || q.node.nodeType !== 3 || q.offset >= q.node.data.length) return null;
    var r = document.createRange(); r.setStart(q.node, q.offset); r.setEnd(q.node, q.offset + 1);
    var rs = r.getClientRects();
    for (var k = 0; k < rs.length; k++) if (rs[k].width > 0 || rs.length === 1) return Math.round(rs[k].top);
    return null;
  }
  function selectedImage() {
    var r = range();
    var el = r ? selectedElement(r) : null;
    return el && el.tagName.toLowerCase() === 'img' ? el : null;
  }
  function select(a, b) {
    var r = document.createRange();
    r.setStart(a.node, a.offset);
    r.setEnd(b.node, b.offset);
    var sel = document.getSelection(); sel.removeAllRanges(); sel.addRange(r);
  }
  function selectionPositions(m) {
    var r = range();
    if (!r) return null;
    return { start: positionOf(m, r.startContainer, r.startOffset), end: positionOf(m, r.endContainer, r.endOffset) };
  }
  function holdingElement() {
    var r = range();
    if (!r) return document.body;
    return selectedElement(r) || elementOf(r.commonAncestorContainer) || document.body;
  }

  // ---- table editing ------------------------------------------------------------
  // Every change is made on a copy of the table and put in place with one
  // editing command: one undo step, and nothing changes when a step fails.

  function tableParts(stopAtBody) {
    var r = range();
    var parts = { control: null, cell: null, row: null, table: null, range: r };
    if (!r) return parts;
    var c = selectedElement(r);
    if (c) { parts.control = c; if (c.tagName.toLowerCase() === 'table') parts.table = c; return parts; }
    for (var n = elementOf(r.commonAncestorContainer); n && n.nodeType === 1; n = n.parentNode) {
      var t = n.tagName.toLowerCase();
      if ((t === 'td' || t === 'th') && !parts.cell && !parts.row) parts.cell = n;
      else if (t === 'tr' && !parts.row) parts.row = n;
      else if (t === 'table' || (stopAtBody && t === 'tbody')) {
        parts.table = t === 'table' ? n : closest(n, ['table']);
        break;
      }
    }
    return parts;
  }
  function cellSelected(r, cell) {
    if (!r || r.collapsed) return false;
    var cr = document.createRange(); cr.selectNodeContents(cell);
    return r.compareBoundaryPoints(Range.START_TO_END, cr) > 0 && r.compareBoundaryPoints(Range.END_TO_START, cr) < 0;
  }
  var cellAttrs = ['rowspan', 'colspan', 'align', 'valign', 'bgcolor', 'nowrap', 'background', 'bordercolor',
                   'bordercolorlight', 'bordercolordark', 'width', 'height'];
  function copyCell(from, to, withClass) {
    cellAttrs.forEach(function (a) {
      if (from.hasAttribute(a) && !(a === 'background' && !from.getAttribute(a))) to.setAttribute(a, from.getAttribute(a));
    });
    if (withClass && from.className) to.className = from.className;
  }
  function tableTest(action) {
    var p = tableParts(action === 'mergeCells');
    var text = !p.control;
    switch (action) {
      case 'isInTable': return !!p.table;
      case 'insertRow': case 'deleteRow': return text && !!p.table && !!p.row;
      case 'insertColumn': case 'deleteColumn': return text && !!p.table && !!p.cell;
      case 'insertCell': case 'splitCell': return text && !!p.table && !!p.cell && !!p.row;
      case 'deleteCells':
        if (!text || !p.table) return false;
        if (p.cell) return true;
        var list = Array.prototype.slice.call((p.row ? p.row.cells : p.table.querySelectorAll('td, th')));
        return list.some(function (c) { return cellSelected(p.range, c); });
      case 'mergeCells': return text && !!p.row && !p.cell;
    }
    return false;
  }
  function tableAction(action) {
    if (!tableTest(action)) return false;
    var p = tableParts(action === 'mergeCells');
    var table = p.table;
    var copy = table.cloneNode(true);
    var ri = p.row ? p.row.rowIndex : -1;
    var ci = p.cell ? p.cell.cellIndex : -1;
    if (p.cell && ri < 0) { ri = p.cell.parentNode.rowIndex; }
    var row = ri >= 0 ? copy.rows[ri] : null;
    var caret = ri >= 0 ? [ri, Math.max(ci, 0)] : null;
    var removeTable = false;
    function pruneRows() {
      for (var k = copy.rows.length - 1; k >= 0; k--) if (!copy.rows[k].cells.length) copy.deleteRow(k);
    }
    var i, n;
    switch (action) {
      case 'insertRow':
        var nr = copy.insertRow(ri);
        for (i = 0; i < p.row.cells.length; i++) copyCell(p.row.cells[i], nr.insertCell(i), true);
        caret = [ri, Math.max(ci, 0)];
        break;
      case 'deleteRow':
        copy.deleteRow(ri);
        removeTable = !copy.rows.length;
        caret = copy.rows.length ? [Math.min(ri, copy.rows.length - 1), 0] : null;
        break;
      case 'insertColumn':
        for (i = 0; i < copy.rows.length; i++) {
          var rw = copy.rows[i];
          if (rw.cells.length <= ci) throw new Error('row ' + i + ' has no cell ' + ci);
          var old = table.rows[i].cells[ci];
          copyCell(old, rw.insertCell(ci), true);
        }
        break;
      case 'deleteColumn':
        for (i = 0; i < copy.rows.length; i++) {
          if (copy.rows[i].cells.length <= ci) throw new Error('row ' + i + ' has no cell ' + ci);
          copy.rows[i].deleteCell(ci);
        }
        removeTable = !copy.querySelectorAll('td, th').length;
        caret = [ri, Math.max(0, ci - 1)];
        break;
      case 'insertCell':
        copyCell(p.cell, row.insertCell(ci), false);
        break;
      case 'splitCell':
        copyCell(p.cell, row.insertCell(ci + 1), false);
        var position = 0;
        for (i = 0; i < ci; i++) position += p.row.cells[i].colSpan;
        for (i = 0; i < copy.rows.length; i++) {
          if (i === ri) continue;
          var sum = 0, cells = copy.rows[i].cells;
          for (var k = 0; k < cells.length; k++) {
            if (sum === position) { cells[k].colSpan = cells[k].colSpan + 1; break; }
            sum += cells[k].colSpan;
          }
        }
        break;
      case 'deleteCells':
        n = 0;
        if (p.cell) {
          row.deleteCell(ci); n = 1;
          pruneRows();
        } else {
          var originals = Array.prototype.slice.call(p.row ? p.row.cells : table.querySelectorAll('td, th'));
          var doomed = [];
          originals.forEach(function (c) {
            if (cellSelected(p.range, c)) doomed.push([c.parentNode.rowIndex, c.cellIndex]);
          });
          doomed.reverse().forEach(function (d) { copy.rows[d[0]].deleteCell(d[1]); n++; });
          if (n) pruneRows();
        }
        if (!n) return false;
        removeTable = !copy.querySelectorAll('td, th').length;
        caret = copy.rows.length ? [Math.min(Math.max(ri, 0), copy.rows.length - 1), 0] : null;
        break;
      case 'mergeCells':
        var target = null; n = 0;
        var orig = p.row.cells;
        var keep = [];
        for (i = 0; i < orig.length; i++) if (cellSelected(p.range, orig[i])) keep.push(i);
        if (keep.length < 2) return false;
        target = row.cells[keep[0]];
        for (i = keep.length - 1; i >= 1; i--) {
          var c = row.cells[keep[i]];
          target.colSpan = target.colSpan + c.colSpan;
          n++;
        }
        var html = target.innerHTML;
        for (i = 1; i < keep.length; i++) html += row.cells[keep[i]].innerHTML;
        target.innerHTML = html;
        for (i = keep.length - 1; i >= 1; i--) row.deleteCell(keep[i]);
        caret = [ri, keep[0]];
        break;
      default:
        return false;
    }
    var r = document.createRange();
    r.selectNode(table);
    var sel = document.getSelection(); sel.removeAllRanges(); sel.addRange(r);
    if (removeTable) return document.execCommand('delete');
    copy.setAttribute('data-vr-edit', '1');
    if (!document.execCommand('insertHTML', false, copy.outerHTML)) return false;
    var placed = document.querySelector('table[data-vr-edit]');
    if (!placed) return true;
    placed.removeAttribute('data-vr-edit');
    if (caret && placed.rows[caret[0]] && placed.rows[caret[0]].cells[caret[1]]) {
      var cr = document.createRange();
      cr.selectNodeContents(placed.rows[caret[0]].cells[caret[1]]);
      cr.collapse(true);
      sel.removeAllRanges(); sel.addRange(cr);
    }
    return true;
  }

  // ---- snippets ---------------------------------------------------------------------
  // A snippet (a quick text) goes in where a user expects it. One that is a
  // block (paragraphs, a table, a picture's paragraph, lines of text) stands
  // on lines of its own between what stood before and after the caret, and
  // leaves the caret at the start of the line after it; a few words go in at
  // the caret, a space apart from the words beside them. Every step is an
  // editing command, so that one undo after another takes it back.

  // Elements that show as a thing of their own on a line, as a word does.
  var objectTags = ['img', 'input', 'select', 'textarea', 'button', 'iframe', 'object', 'embed', 'video', 'audio',
                    'canvas', 'svg'];
  // The block that holds Node's line: its nearest block element, the body at most.
  function lineBlock(node) {
    for (var n = elementOf(node); n && n !== document.body; n = n.parentNode)
      if (objectTags.indexOf(tagOf(n)) < 0 && isBlockNode(n)) return n;
    return document.body;
  }
  // What the caret's line shows before (or after) the caret, up to the
  // nearest line break or block edge; objects as U+FFFC.
  function lineText(r, before) {
    var block = lineBlock(r.startContainer);
    var part = document.createRange();
    if (before) { part.setStart(block, 0); part.setEnd(r.startContainer, r.startOffset); }
    else { part.setStart(r.startContainer, r.startOffset); part.setEnd(block, block.childNodes.length); }
    var lines = [''];
    (function walk(n) {
      for (var c = n.firstChild; c; c = c.nextSibling) {
        var t = tagOf(c);
        if (c.nodeType === 3) lines[lines.length - 1] += c.data;
        else if (c.nodeType !== 1 || rawTags.indexOf(t) >= 0) continue;
        else if (t === 'br') lines.push('');
        else if (objectTags.indexOf(t) >= 0) lines[lines.length - 1] += '\ufffc';
        else if (isBlockNode(c)) { lines.push(''); walk(c); lines.push(''); }
        else walk(c);
      }
    })(part.cloneContents());
    return before ? lines[lines.length - 1] : lines[0];
  }
  function shows(text) { return /[^\s\u00a0]/.test(text); }
  // Words that need a space between them and the snippet: the last character
  // before it is neither a space nor an opening bracket or quote; the first
  // after it is a letter, a digit or an object.
  function spaceBefore(text) { return text.length > 0 && !/[\s\u00a0(\[{<"'\u201c\u2018\/]$/.test(text); }
  function spaceAfter(text) { return /^[\p{L}\p{N}\ufffc]/u.test(text); }
  // The snippet's HTML without the source's line breaks between its blocks
  // (they would join what follows them to the text after the caret), the body
  // of a whole document; and whether it is a block: it holds an element that
  // is no inline one, or a line break before its end.
  function snippetHtml(html) {
    var doc = new DOMParser().parseFromString(html, 'text/html');
    var body = doc.body;
    var nodes = Array.prototype.slice.call(body.childNodes);
    var block = false;
    nodes.forEach(function (n, i) {
      if (n.nodeType === 3 && !/[^ \t\r\n]/.test(n.data) &&
          (i === 0 || i === nodes.length - 1 || isBlockNode(n.previousSibling) || isBlockNode(n.nextSibling)))
        body.removeChild(n);
    });
    for (var c = body.firstChild; c; c = c.nextSibling) {
      if (c.nodeType !== 1 || rawTags.indexOf(tagOf(c)) >= 0) continue;
      if ((isBlockNode(c) && objectTags.indexOf(tagOf(c)) < 0) || (tagOf(c) === 'br' && c.nextSibling)) block = true;
    }
    return { html: body.innerHTML, block: block };
  }
  function exec(name, value) { return document.execCommand(name, false, value === undefined ? null : value); }
  // Lines of plain text as HTML: a blank line (or several) parts paragraphs,
  // a single line break is a BR; spaces that lead a line or follow another
  // space keep their width. One paragraph is not wrapped in one.
  function textHtml(text) {
    var paras = text.replace(/\r\n?/g, '\n').replace(/^(?:[ \t]*\n)+|(?:\n[ \t]*)+$/g, '')
                    .split(/\n(?:[ \t\u00a0]*\n)+/);
    var cell = document.createElement('div');
    var html = paras.map(function (para) {
      return para.split('\n').map(function (line) {
        cell.textContent = line.replace(/^ +| {2,}/g, function (s) { return s.replace(/ /g, '\u00a0'); });
        return cell.innerHTML;
      }).join('<br>');
    });
    return html.length > 1 ? '<p>' + html.join('</p><p>') + '</p>' : html[0];
  }
  // Where the caret stood after the last block that went in: a snippet put
  // in there, a few words too, starts a line of its own rather than joining
  // the block's last line.
  var blockEnd = null;
  function insertSnippet(args) {
    if (document.designMode !== 'on' || !document.body) return false;
    var text = args.html !== undefined ? '' : String(args.text || '');
    var lines = /[\r\n]/.test(text);
    var snippet = args.html !== undefined ? snippetHtml(String(args.html)) : lines ? snippetHtml(textHtml(text)) : null;
    var block = snippet ? snippet.block : false;
    var sel = document.getSelection();
    var r = range();
    if (!r) {
      r = document.createRange(); r.selectNodeContents(document.body); r.collapse(false);
      sel.removeAllRanges(); sel.addRange(r);
    }
    var afterBlock = !!blockEnd && r.collapsed && r.startContainer === blockEnd.node &&
                     r.startOffset === blockEnd.offset && blockEnd.node.isConnected;
    blockEnd = null;
    if (selectedElement(r) || !r.collapsed) { exec('delete'); r = range(); }
    var elements = new Set(document.body.getElementsByTagName('*'));
    var before = lineText(r, true), after = lineText(r, false);
    var done;
    if (!block && !afterBlock) {
      var lead = spaceBefore(before) ? ' ' : '', trail = spaceAfter(after) ? ' ' : '';
      if (snippet)
        done = (!lead || exec('insertText', lead)) && exec('insertHTML', snippet.html) && (!trail || exec('insertText', trail));
      else
        done = exec('insertText', lead + text + trail);
    } else {
      var tableBefore = closest(r.startContainer, ['table']);
      // Lines of its own: the line split at the caret, and an empty line
      // between the halves for the snippet to take. The caret stays at the
      // end of what went in, so that the next snippet follows it.
      if (shows(before)) exec('insertParagraph');
      if (shows(after)) {
        exec('insertParagraph');
        sel.modify('move', 'backward', 'character');
      }
      done = snippet ? exec('insertHTML', snippet.html) : exec('insertText', text);
      if (snippet) caretAfterPastedTable(tableBefore);
      var end = block ? range() : null;
      if (end && end.collapsed) blockEnd = { node: end.startContainer, offset: end.startOffset };
    }
    // A block split from another is a copy of it: it gives up a copied id.
    var all = document.body.getElementsByTagName('*');
    for (var i = 0; i < all.length; i++) {
      var el = all[i];
      if (!elements.has(el) && el.id && document.querySelectorAll('[id="' + CSS.escape(el.id) + '"]').length > 1)
        el.removeAttribute('id');
    }
    return !!done;
  }

  var ops = {

    // Words of the body for a spell checker: [start position, text, inside a
    // link or an address]. Positions are those of the text model.
    words: function () {
      var m = textModel();
      var out = [];
      var re = /[A-Za-z\u00C0-\u024F\u0370-\u03FF\u0400-\u04FF0-9]+(?:['\u2019][A-Za-z\u00C0-\u024F]+)*/g;
      var urls = [];
      var ure = /(?:https?:\/\/|ftp:\/\/|www\.|mailto:)[^\s<>"]+|[^\s<>"@]+@[^\s<>"@]+/gi;
      var u;
      while ((u = ure.exec(m.text))) urls.push([u.index, u.index + u[0].length]);
      var w;
      while ((w = re.exec(m.text))) {
        var at = w.index, inUrl = false;
        for (var i = 0; i < urls.length; i++) if (at >= urls[i][0] && at < urls[i][1]) inUrl = true;
        var q = m.points[at];
        if (!inUrl && q && closest(q.node, ['a'])) inUrl = true;
        out.push([at, w[0], inUrl]);
      }
      return out;
    },
    // Client rectangles of the text from position Start to End.
    rects: function (args) {
      return textRects(textModel(), args.start, args.end);
    },
    // The same for several ranges ([start, end] each) at once: a list of lists.
    rectsOf: function (args) {
      var m = textModel(), out = [];
      for (var i = 0; i < args.ranges.length; i++) out.push(textRects(m, args.ranges[i][0], args.ranges[i][1]));
      return out;
    },
    setSel: function (args) {
      var m = textModel();
      select(pointAt(m, args.start), pointAt(m, args.end));
      return true;
    },

    // Enter in design mode, before the engine sees it. DIV mode: new blocks are
    // DIVs. BR mode: a line break instead of a new block, except in a list
    // (a new item) and in a heading or other special block (the caret leaves
    // it). True when the key was handled here.
    enter: function (args) {
      document.execCommand('defaultParagraphSeparator', false, args.div && !args.br ? 'div' : 'p');
      if (!args.br || document.designMode !== 'on') return false;
      var r = range();
      if (!r) return false;
      var start = r.startContainer;
      if (closest(start, ['li'])) return false;
      var special = closest(start, ['h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'pre', 'address']);
      if (special) {
        // A collapsible space would not hold the caret: a no-break space.
        var space = document.createTextNode('\u00a0');
        special.parentNode.insertBefore(space, special.nextSibling);
        var after = document.createRange();
        after.setStart(space, 1); after.collapse(true);
        var sel = document.getSelection(); sel.removeAllRanges(); sel.addRange(after);
        return true;
      }
      return document.execCommand('insertLineBreak');
    },
    tableTest: function (args) { return tableTest(args.action); },
    tableAction: function (args) { return tableAction(args.action); },

    selStart: function () {
      if (selectionType() === 'Control') return -1;
      var m = textModel(), sp = selectionPositions(m);
      return sp ? sp.start : 0;
    },
    setSelStart: function (args) {
      var m = textModel(), q = pointAt(m, args.pos);
      select(q, q);
      return true;
    },
    selLength: function () {
      if (selectionType() !== 'Text') return 0;
      var m = textModel(), sp = selectionPositions(m);
      return sp ? sp.end - sp.start : 0;
    },
    setSelLength: function (args) {
      if (selectionType() === 'Control') return false;
      var m = textModel(), sp = selectionPositions(m);
      var start = sp ? sp.start : 0, len = args.len > 0 ? args.len : 0;
      select(pointAt(m, start), pointAt(m, start + len));
      return true;
    },
    selectedText: function () {
      if (selectionType() !== 'Text') return '';
      var m = textModel(), sp = selectionPositions(m);
      return sp ? m.text.substring(sp.start, sp.end) : '';
    },
    setSelectedText: function (args) {
      if (selectionType() === 'Control') return false;
      var r = range();
      if (r && r.toString() === args.text) return true;
      return document.execCommand('insertText', false, args.text);
    },
    bodyText: function () { return textModel().text; },
    setBodyText: function (args) {
      if (!document.body || textModel().text === args.text) return true;
      var r = document.createRange(); r.selectNodeContents(document.body);
      var sel = document.getSelection(); sel.removeAllRanges(); sel.addRange(r);
      return args.text ? document.execCommand('insertText', false, args.text) : document.execCommand('delete');
    },
    selectionDom: function () {
      var type = selectionType();
      var r = range();
      if (type === 'None' || !r) return { type: type };
      if (type === 'Control') return { type: type, node: domNode(selectedElement(r)) };
      var frag = r.cloneContents();
      var hasTags = false;
      for (var c = frag.firstChild; c; c = c.nextSibling) if (c.nodeType !== 3) hasTags = true;
      if (!hasTags) return { type: type, text: r.toString() };
      var e = elementOf(r.commonAncestorContainer);
      var whole = document.createRange(); whole.selectNode(e);
      if (e && e !== document.body && r.compareBoundaryPoints(Range.START_TO_START, whole) <= 0 &&
          r.compareBoundaryPoints(Range.END_TO_END, whole) >= 0)
        return { type: type, node: domNode(e) };
      var span = document.createElement('span');
      span.appendChild(frag);
      return { type: type, node: domNode(span), wrapped: true };
    },
    selectedElement: function () {
      var e = holdingElement();
      return { tag: e.tagName, node: domNode(e), outer: e.outerHTML };
    },
    setSelectedElementSource: function (args) {
      var e = holdingElement();
      if (['body', 'td', 'th', 'tr'].indexOf(e.tagName.toLowerCase()) >= 0) return false;
      if (e.outerHTML !== args.html) e.outerHTML = args.html;
      return true;
    },
    pasteHtml: function (args) {
      if (document.designMode !== 'on' || !document.body) return false;
      var r = range();
      var c = r ? selectedElement(r) : null;
      if (c) { if (c.outerHTML !== args.html) c.outerHTML = args.html; return true; }
      if (!r) { r = document.createRange(); r.selectNodeContents(document.body); r.collapse(false);
                var sel = document.getSelection(); sel.removeAllRanges(); sel.addRange(r); }
      var holder = document.createElement('div'); holder.appendChild(r.cloneContents());
      if (holder.innerHTML === args.html) return true;
      var before = closest(r.startContainer, ['table']);
      if (!document.execCommand('insertHTML', false, args.html)) return false;
      caretAfterPastedTable(before);
      return true;
    },
    insertSnippet: insertSnippet,
    dom: function () { return domSnapshot(document.documentElement); },
    arm: function (args) {
      document.designMode = args.design ? 'on' : 'off';
      resetResize();
      showBorders(!!args.borders);
      if (args.details !== undefined) showDetails(!!args.details);
      if (args.flatScrollBars !== undefined) flatScrollBars(!!args.flatScrollBars);
      if (args.defaultFont !== undefined) defaultFont(args.defaultFont);
      observe();
      dirty = false;
      return { userAgent: navigator.userAgent, readyState: document.readyState };
    },
    snapshot: snapshot,
    showBorders: function (args) { return showBorders(!!args.on); },
    showDetails: function (args) { return showDetails(!!args.on); },
    flatScrollBars: function (args) { return flatScrollBars(!!args.on); },
    defaultFont: function (args) { return defaultFont(args); },
    exec: function (args) {
      if (args.name === 'foreColor' && !args.value) return removeForeColor();
      return document.execCommand(args.name, false, args.value === undefined ? null : args.value);
    },
    document: function () {
      var bases = document.getElementsByTagName('base');
      return {
        url: document.URL, title: document.title, charset: document.characterSet,
        designMode: document.designMode, readyState: document.readyState,
        baseCount: bases.length, baseHref: bases.length ? (bases[0].getAttribute('href') || '') : '',
        bgColor: document.body ? (document.body.getAttribute('bgcolor') || '') : '',
        background: document.body ? (document.body.getAttribute('background') || '') : ''
      };
    },
    source: function () {
      var dt = document.doctype;
      var head = '';
      if (dt) head = '<!DOCTYPE ' + dt.name + (dt.publicId ? ' PUBLIC "' + dt.publicId + '"' : '') +
                     (dt.systemId ? (dt.publicId ? '' : ' SYSTEM') + ' "' + dt.systemId + '"' : '') + '>\n';
      return head + (document.documentElement ? document.documentElement.outerHTML : '');
    },
    setBgColor: function (args) {
      if (!document.body) return false;
      if (args.value) document.body.setAttribute('bgcolor', args.value);
      else document.body.removeAttribute('bgcolor');
      return true;
    },
    setBackground: function (args) {
      if (!document.body) return false;
      if ((document.body.getAttribute('background') || '') !== args.url) document.body.setAttribute('background', args.url);
      return true;
    },
    createLink: function (args) {
      var ok = document.execCommand('createLink', false, args.url);
      if (!ok || !args.target) return ok;
      var r = range();
      if (!r) return false;
      var sel = selectedElement(r);
      var start = sel ? sel : r.startContainer;
      if (!sel) { var c = r.cloneRange(); c.collapse(true); start = c.startContainer; }
      var a = closest(start, ['a']);
      if (!a && !sel && r.startContainer.nodeType === 1) a = closest(r.startContainer.childNodes[r.startOffset], ['a']);
      if (!a) return false;
      a.setAttribute('target', args.target);
      return true;
    },
    setBaseUrl: function (args) {
      var bases = document.getElementsByTagName('base');
      while (bases.length) bases[0].parentNode.removeChild(bases[0]);
      if (args.url) {
        var head = document.head || document.getElementsByTagName('head')[0];
        if (!head) { head = document.createElement('head'); document.documentElement.insertBefore(head, document.documentElement.firstChild); }
        var b = document.createElement('base');
        b.setAttribute('href', args.url);
        head.insertBefore(b, head.firstChild);
      }
      return true;
    },
    setDirty: function (args) { observer.takeRecords(); dirty = !!args.value; return true; },
    isDirty: function () { if (observer.takeRecords().length) dirty = true; return dirty; },
    findText: function (args) {
      // The body's text as one run, so that a text spanning several
      // elements ("<b>Sent:</b> Monday") is found too.
      var m = textModel();
      var needle = args.matchCase ? args.text : (args.text || '').toLowerCase();
      if (!document.body || !needle) return -1;
      var hay = args.matchCase ? m.text : m.text.toLowerCase();
      var at = args.last ? hay.lastIndexOf(needle) : hay.indexOf(needle);
      if (at < 0) return -1;
      // The selection stays where it is.
      var top = caretTop(m, at);
      if (top === null) return 0;
      var tops = lineTops(), count = 0;
      for (var k = 0; k < tops.length && tops[k] < top; k++) count++;
      return count;
    },
    // The text position of the first character of display line N (as
    // findText counts lines); the text's length past the last line.
    lineStart: function (args) {
      var m = textModel();
      var tops = lineTops();
      if (args.line <= 0) return 0;
      if (args.line >= tops.length) return m.text.length;
      var top = tops[args.line];
      for (var p = 0; p < m.text.length; p++) {
        var t = caretTop(m, p);
        if (t !== null && t >= top) return p;
      }
      return m.text.length;
    },
    // The selected image's properties; null without one.
    imageProps: function () {
      var img = selectedImage();
      if (!img) return null;
      return { src: img.getAttribute('src') || '', alt: img.getAttribute('alt') || '',
               align: img.getAttribute('align') || '', border: img.getAttribute('border') || '',
               hspace: img.getAttribute('hspace') || '', vspace: img.getAttribute('vspace') || '' };
    },
    setImageProps: function (args) {
      var img = selectedImage();
      if (!img) return false;
      ['src', 'alt', 'align', 'border', 'hspace', 'vspace'].forEach(function (name) {
        if (args[name] === undefined) return;
        if (args[name] === '' && name !== 'src') img.removeAttribute(name);
        else if (img.getAttribute(name) !== args[name]) img.setAttribute(name, args[name]);
      });
      return true;
    },
    selectFirstImage: function () {
      var img = document.images[0];
      if (!img) return false;
      var r = document.createRange(); r.selectNode(img);
      var sel = document.getSelection(); sel.removeAllRanges(); sel.addRange(r);
      return true;
    },
    removeUnknownElements: function () {
      var all = document.getElementsByTagName('*');
      var i = 0, removed = 0;
      while (i < all.length) {
        var el = all[i];
        if (el instanceof HTMLUnknownElement || el.tagName.indexOf(':') >= 0) {
          while (el.firstChild) el.parentNode.insertBefore(el.firstChild, el);
          el.parentNode.removeChild(el);
          removed++;
        } else {
          i++;
        }
      }
      return removed;
    }
  };

  window.__vrEditor = {
    call: function (request) {
      try {
        var op = ops[request.op];
        if (!op) return JSON.stringify({ ok: false, error: 'unknown operation ' + request.op });
        var v = op(request.args || {});
        if (request.quiet) observer.takeRecords();
        return JSON.stringify({ ok: true, value: v === undefined ? null : v });
      } catch (e) {
        return JSON.stringify({ ok: false, error: String(e && e.message ? e.message : e) });
      }
    }
  };
  observe();
})();
