#pragma once

#include <functional>
#include <vector>

class TSQLQuery;

/// Handlers a form binds to a dataset's events; an unset handler does nothing. A Before handler that
/// raises stops the operation (the dataset stays as it was); OnNewRecord runs while a new row is
/// appended, so it fills the row's first values, and a failure there cancels the row.
struct TDataSetEvents {
  using THandler = std::function<void(TSQLQuery&)>;
  THandler BeforeOpen;
  THandler AfterOpen;
  THandler AfterClose;
  THandler OnNewRecord;
  THandler AfterInsert;
  THandler BeforeEdit;
  THandler AfterEdit;
  THandler BeforePost;
  THandler AfterPost;
  THandler AfterCancel;
  THandler BeforeDelete;
  THandler AfterDelete;
  THandler AfterRefresh;
  THandler AfterScroll;
};

/// What changed in a dataset, as the controls and item models bound to it hear it.
enum class TDataEvent {
  ActiveChanged,  // opened or closed
  DataSetChanged, // rows changed: posted, deleted, cancelled, refreshed, controls enabled again
  RecordChanged,  // a field of the current row was set
  Scrolled,       // another row became the current one
  StateChanged,   // went into edit or insert, or back to browse
  Destroyed,      // the dataset is gone; drop every reference to it
};

/// Something bound to a dataset: a data source, which passes the events on to its controls.
class TDataSetListener {
 public:
  virtual ~TDataSetListener() = default;
  virtual void DataEvent(TDataEvent event) = 0;
  /// Before the row being edited is posted: what the controls hold and the row does not yet (a text
  /// being typed) is written into it; raises when a control holds what is no value of its field.
  virtual void UpdateRecord() {}
  /// Before a control changes the dataset (its user typed into it): a listener that keeps another
  /// dataset in step with this one (an editing form and its child) readies that one, or raises to
  /// refuse the change.
  virtual void BeforeControlEdit() {}
};

/// The listeners of a dataset. While controls are disabled nothing is passed on; enabling them again
/// tells every listener that the whole dataset may have changed.
class TDataSetLinks {
 public:
  TDataSetLinks() = default;
  ~TDataSetLinks() {
    for (TDataSetListener* l : std::vector<TDataSetListener*>(listeners_)) l->DataEvent(TDataEvent::Destroyed);
  }
  TDataSetLinks(const TDataSetLinks&) = delete;
  TDataSetLinks& operator=(const TDataSetLinks&) = delete;

  void Add(TDataSetListener* listener) { listeners_.push_back(listener); }
  void Remove(TDataSetListener* listener) { std::erase(listeners_, listener); }
  void Notify(TDataEvent event) {
    if (disabled_ > 0) return;
    for (TDataSetListener* l : std::vector<TDataSetListener*>(listeners_)) l->DataEvent(event);
  }

  /// Asks every listener to write what its controls hold into the row; nothing while controls are
  /// disabled (the program, not the user, is moving through the rows).
  void UpdateRecord() {
    if (disabled_ > 0) return;
    for (TDataSetListener* l : std::vector<TDataSetListener*>(listeners_)) l->UpdateRecord();
  }

  /// Tells every listener that a control is about to change the dataset; a listener may raise.
  void BeforeControlEdit() {
    for (TDataSetListener* l : std::vector<TDataSetListener*>(listeners_)) l->BeforeControlEdit();
  }

  void DisableControls() { ++disabled_; }
  void EnableControls() {
    if (disabled_ > 0 && --disabled_ == 0) Notify(TDataEvent::DataSetChanged);
  }
  bool ControlsDisabled() const { return disabled_ > 0; }

 private:
  std::vector<TDataSetListener*> listeners_;
  int disabled_ = 0;
};

/// Holds a dataset's controls back for a scope, on every way out of it; they hear one change at its end.
class TControlsHeld {
 public:
  explicit TControlsHeld(TDataSetLinks& links) : links_(links) { links_.DisableControls(); }
  ~TControlsHeld() { links_.EnableControls(); }
  TControlsHeld(const TControlsHeld&) = delete;
  TControlsHeld& operator=(const TControlsHeld&) = delete;

 private:
  TDataSetLinks& links_;
};
